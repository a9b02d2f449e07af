/*
 * Keeps a thread-local chain of LocalizationScope objects, separate from the session chain, linked
 * through previous_. resolveKey() and threadLocale() read only the innermost scope. Outside any
 * scope they give false and nullptr, so currentLocale() falls back to a default-constructed
 * locale.
 */
#include "core/Localization.h"
#include "core/ScopeChain.h"

namespace Wt {
namespace core {

namespace {
thread_local LocalizationScope* innermostScope = nullptr;
}

LocalizationScope::LocalizationScope(KeyResolver resolver, const WLocale* locale)
    : resolver_(std::move(resolver)), locale_(locale), previous_(innermostScope) {
  innermostScope = this;
}

LocalizationScope::~LocalizationScope() {
  // unlinkScope also handles scopes that end out of order.
  unlinkScope(innermostScope, this, &LocalizationScope::previous_);
}

bool resolveKey(const std::string& key, std::string& result) {
  // A scope installed with an empty resolver resolves no key.
  return innermostScope && innermostScope->resolver_ && innermostScope->resolver_(key, result);
}

const WLocale* threadLocale() { return innermostScope ? innermostScope->locale_ : nullptr; }

}  // namespace core

const WLocale& WLocale::currentLocale() {
  static const WLocale systemDefault;
  const WLocale* locale = core::threadLocale();
  return locale ? *locale : systemDefault;
}

}  // namespace Wt
