// The session registry: creates sessions, routes event requests to them one at a time, and ends
// them when the page closes, when they expire and at shutdown.
#ifndef WT_HTTP_WEB_CONTROLLER_H_
#define WT_HTTP_WEB_CONTROLLER_H_

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "web/SessionBackend.h"

namespace Wt {
namespace http {

class WebController {
 public:
  WebController(web::SessionFactory factory, std::chrono::milliseconds sessionTimeout);
  ~WebController();  // ends the remaining sessions

  WebController(const WebController&) = delete;
  WebController& operator=(const WebController&) = delete;

  // Makes a session (env.sessionId is filled in) and returns its page. Throws what the factory
  // or the page rendering throws; the session then never existed.
  std::string createSession(web::EnvironmentData env);

  // The session's reply to an event request, or nothing when no such session lives. Throws
  // std::invalid_argument for a malformed body (the session lives on); any other exception ends
  // the session and propagates.
  std::optional<std::string> handleEvents(const std::string& sessionId, const std::string& body);

  // Ends the sessions idle for longer than the timeout; skips those handling a request.
  void expireSessions();

  // Ends every session, waiting for the requests they are handling.
  void shutdown();

  std::size_t sessionCount() const;

 private:
  struct Session;
  using SessionPtr = std::shared_ptr<Session>;

  void retire(const std::string& id, Session& session);
  static long long nowMs();

  web::SessionFactory factory_;
  std::chrono::milliseconds timeout_;
  mutable std::mutex mutex_;
  std::map<std::string, SessionPtr> sessions_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_WEB_CONTROLLER_H_
