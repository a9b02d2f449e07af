#include "core/CurrentSession.h"
#include "core/ScopeChain.h"

#include "core/ServerLog.h"

namespace Wt {
namespace core {

namespace {
thread_local SessionLogScope* innermostScope = nullptr;
}

SessionLogScope::SessionLogScope(const WLogger& logger, const std::string& sessionField)
    : logger_(logger), sessionField_(sessionField), previous_(innermostScope) {
  innermostScope = this;
}

SessionLogScope::~SessionLogScope() {
  unlinkScope(innermostScope, this, &SessionLogScope::previous_);
}

const SessionLogScope* SessionLogScope::current() { return innermostScope; }

WLogger& serverLogger() {
  static WLogger logger;
  return logger;
}

}  // namespace core

WLogEntry log(const std::string& type) {
  if (const core::SessionLogScope* scope = core::SessionLogScope::current())
    return scope->logger().entry(type, scope->sessionField());
  return core::serverLogger().entry(type);
}

}  // namespace Wt
