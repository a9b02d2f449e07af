#include "web/SessionScope.h"

#include <Wt/WApplication>

#include "core/CurrentSession.h"
#include "core/Localization.h"
#include "core/ServerLog.h"

namespace Wt {
namespace web {

namespace {
thread_local WApplication* currentApp = nullptr;

std::string sessionField(const WApplication& app) {
  return app.environment().deploymentPath() + " " + app.environment().sessionId();
}
}  // namespace

SessionScope::SessionScope(WApplication& app) : previous_(currentApp) {
  currentApp = &app;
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
  currentApp = previous_;
}

WApplication* SessionScope::currentApplication() { return currentApp; }

}  // namespace web
}  // namespace Wt
