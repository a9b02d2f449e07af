#include "web/SessionScope.h"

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

// A scope that ends out of order (applications built one after the other in a test and deleted
// in the same order) is unlinked where it stands, so no scope ever refers to it again.
SessionScope::~SessionScope() {
  log_.reset();
  localization_.reset();
  if (innermostScope == this) {
    innermostScope = previous_;
    return;
  }
  for (SessionScope* s = innermostScope; s; s = s->previous_)
    if (s->previous_ == this) {
      s->previous_ = previous_;
      return;
    }
}

WApplication* SessionScope::currentApplication() {
  return innermostScope ? &innermostScope->app_ : nullptr;
}

}  // namespace web
}  // namespace Wt
