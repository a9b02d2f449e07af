// The session registry: creates sessions within a bound, routes event requests to them one at a
// time, and ends them when the page closes, when they expire and at shutdown.
#ifndef WT_HTTP_SESSIONS_WEB_CONTROLLER_H_
#define WT_HTTP_SESSIONS_WEB_CONTROLLER_H_

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "http/config/ServerConfig.h"
#include "web/SessionBackend.h"

namespace Wt {
namespace http {

class WebController {
 public:
  using Clock = std::chrono::steady_clock;

  // At most maxSessions live at once. A session whose page sends no event request within
  // announceGrace of its start (a crawler's, a script's) ends then; the others after
  // sessionTimeout without a request.
  WebController(web::SessionFactory factory, std::chrono::milliseconds sessionTimeout,
                std::size_t maxSessions = kDefaultMaxSessions,
                std::chrono::milliseconds announceGrace = std::chrono::seconds(60));
  ~WebController();  // ends the remaining sessions

  WebController(const WebController&) = delete;
  WebController& operator=(const WebController&) = delete;

  // Makes a session (env.sessionId is filled in) and returns its page, or nothing when
  // maxSessions are live (the factory is then not called). Throws what the factory or the page
  // rendering throws; the session then never existed.
  std::optional<std::string> createSession(web::EnvironmentData env);

  // The session's reply to an event request, or nothing when no such session lives. Throws
  // std::invalid_argument for a malformed body (the session lives on); any other exception ends
  // the session and propagates.
  std::optional<std::string> handleEvents(const std::string& sessionId, const std::string& body);

  // Ends the sessions whose time is up at `now`; skips those handling a request. Gives freed
  // memory back to the system after many sessions ended.
  void expireSessions(Clock::time_point now = Clock::now());

  // How often expireSessions should run for sessions to end close to their time.
  std::chrono::milliseconds expiryInterval() const;

  // How long a page load refused for the bound should wait: by then the sessions of pages never
  // heard from have ended.
  std::chrono::seconds retryAfter() const;

  // Ends every session, waiting for the requests they are handling.
  void shutdown();

  std::size_t sessionCount() const;

 private:
  struct Session;
  using SessionPtr = std::shared_ptr<Session>;
  class Reservation;

  bool reserveSlot();
  void releaseSlot();
  bool expired(const Session& session, long long nowMs) const;
  void retire(const std::string& id, Session& session);
  void returnFreedMemory();
  static long long toMs(Clock::time_point t);

  web::SessionFactory factory_;
  std::chrono::milliseconds timeout_;
  std::size_t maxSessions_;
  std::chrono::milliseconds announceGrace_;
  mutable std::mutex mutex_;
  std::map<std::string, SessionPtr> sessions_;
  std::size_t sessionsStarting_ = 0;  // slots taken by sessions being created; under mutex_
  std::size_t refusedSinceReport_ = 0;  // under mutex_
  std::optional<long long> lastRefusalReportMs_;  // under mutex_
  std::atomic<std::size_t> endedSinceTrim_{0};
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_SESSIONS_WEB_CONTROLLER_H_
