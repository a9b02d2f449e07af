// Makes one application's session context current on this thread: WApplication::instance(),
// the resolution of localized texts and the session field of log entries. Scopes nest.
#ifndef WT_WEB_SESSION_SCOPE_H_
#define WT_WEB_SESSION_SCOPE_H_

#include "core/CurrentSession.h"

namespace Wt {
class WApplication;

namespace web {

class SessionScope {
 public:
  explicit SessionScope(WApplication& app);

  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

  static WApplication* currentApplication();

 private:
  core::SessionContext::Scope scope_;
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_SESSION_SCOPE_H_
