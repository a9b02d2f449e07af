// Makes one application the current one on this thread: WApplication::instance(), the
// resolution of localized texts and the session field of log entries. Scopes nest.
#ifndef WT_WEB_SESSION_SCOPE_H_
#define WT_WEB_SESSION_SCOPE_H_

#include <memory>

namespace Wt {
class WApplication;
namespace core {
class LocalizationScope;
class SessionLogScope;
}  // namespace core

namespace web {

class SessionScope {
 public:
  explicit SessionScope(WApplication& app);
  ~SessionScope();

  SessionScope(const SessionScope&) = delete;
  SessionScope& operator=(const SessionScope&) = delete;

  static WApplication* currentApplication();

 private:
  WApplication& app_;
  SessionScope* previous_;
  std::unique_ptr<core::LocalizationScope> localization_;
  std::unique_ptr<core::SessionLogScope> log_;
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_SESSION_SCOPE_H_
