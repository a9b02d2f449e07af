#include "web/SessionScope.h"
#include "core/ScopeChain.h"

#include <Wt/WApplication>

#include "core/CurrentSession.h"
#include "core/Localization.h"
#include "core/ServerLog.h"

namespace Wt {
namespace web {

namespace {
thread_local SessionScope* innermostScope = nullptr;

std::string sessionField(const WApplication& app) {
  return app.environment().deploymentPath() + " " + app.environment().sessionId();
}
}  // namespace

SessionScope::SessionScope(WApplication& app) : app_(app), previous_(innermostScope) {
  innermostScope = this;
  WApplication* target = &app;
  localization_ = std::make_unique<core::LocalizationScope>(
      [target](const std::string& key, std::string& result) {
        return target->resolveKey(key, result);
      },
      &app.locale_);
  log_ = std::make_unique<core::SessionLogScope>(core::serverLogger(), sessionField(app));
}

SessionScope::~SessionScope() {
  log_.reset();
  localization_.reset();
  core::unlinkScope(innermostScope, this, &SessionScope::previous_);
}

WApplication* SessionScope::currentApplication() {
  return innermostScope ? &innermostScope->app_ : nullptr;
}

}  // namespace web
}  // namespace Wt
