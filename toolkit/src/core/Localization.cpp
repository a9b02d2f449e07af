#include "core/Localization.h"

namespace Wt {
namespace core {

namespace {
thread_local LocalizationScope* innermostScope = nullptr;
}

LocalizationScope::LocalizationScope(KeyResolver resolver, const WLocale* locale)
    : resolver_(std::move(resolver)), locale_(locale), previous_(innermostScope) {
  innermostScope = this;
}

// Scopes normally end innermost first; one that ends out of order (two applications built in
// one test and deleted in the order they were made) is unlinked where it stands.
LocalizationScope::~LocalizationScope() {
  if (innermostScope == this) {
    innermostScope = previous_;
    return;
  }
  for (LocalizationScope* s = innermostScope; s; s = s->previous_)
    if (s->previous_ == this) {
      s->previous_ = previous_;
      return;
    }
}

bool resolveKey(const std::string& key, std::string& result) {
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
