// How Wt::log() finds the session this thread serves: the engine installs the session's logger
// and session field ("<deploy path> <session id>") while it handles the session.
#ifndef WT_CORE_CURRENT_SESSION_H_
#define WT_CORE_CURRENT_SESSION_H_

#include <string>

#include <Wt/WLogger>

namespace Wt {
namespace core {

// Active for its lifetime on the constructing thread; scopes nest.
class SessionLogScope {
 public:
  SessionLogScope(const WLogger& logger, const std::string& sessionField);
  ~SessionLogScope();

  SessionLogScope(const SessionLogScope&) = delete;
  SessionLogScope& operator=(const SessionLogScope&) = delete;

  const WLogger& logger() const { return logger_; }
  const std::string& sessionField() const { return sessionField_; }

  // The innermost scope of this thread, or nullptr.
  static const SessionLogScope* current();

 private:
  const WLogger& logger_;
  std::string sessionField_;
  SessionLogScope* previous_;
};

}  // namespace core
}  // namespace Wt

#endif  // WT_CORE_CURRENT_SESSION_H_
