#include "http/sessions/WebController.h"

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <Wt/WLogger>

#include "http/sessions/SessionId.h"

namespace Wt {
namespace http {

namespace {

// Sessions ended since memory was last given back before the next expiry round gives it back:
// a handful of them leaves too little free for the trim to be worth its walk over the heap.
const std::size_t kTrimAfterEnded = 256;

// Refused page loads are reported at most this often, so a flood does not flood the log too.
const long long kRefusalReportMs = 60000;

}  // namespace

// A session's mutex serialises its requests and guards backend; destroying the backend under it
// guarantees no request of the session runs while its application goes away. Lock order: a
// session's mutex before the registry's.
struct WebController::Session {
  std::mutex mutex;
  std::unique_ptr<web::SessionBackend> backend;
  std::atomic<long long> lastAccessMs{0};
  std::atomic<bool> heardFrom{false};  // an event request came: a browser runs the page
};

// A place under the bound, held while a session is being made. Taking it and checking the bound
// are one step under the registry's lock, so parallel page loads cannot overshoot.
class WebController::Reservation {
 public:
  explicit Reservation(WebController& controller)
      : controller_(controller), held_(controller.reserveSlot()) {}
  ~Reservation() {
    if (held_)
      controller_.releaseSlot();
  }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

  bool held() const { return held_; }

  // The made session takes the place.
  void fill(const std::string& id, SessionPtr session) {
    std::lock_guard<std::mutex> lock(controller_.mutex_);
    --controller_.sessionsStarting_;
    controller_.sessions_.emplace(id, std::move(session));
    held_ = false;
  }

 private:
  WebController& controller_;
  bool held_;
};

WebController::WebController(web::SessionFactory factory, std::chrono::milliseconds sessionTimeout,
                             std::size_t maxSessions, std::chrono::milliseconds announceGrace)
    : factory_(std::move(factory)),
      timeout_(sessionTimeout),
      maxSessions_(maxSessions),
      announceGrace_(announceGrace) {}

WebController::~WebController() { shutdown(); }

long long WebController::toMs(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

bool WebController::reserveSlot() {
  std::size_t refusedToReport = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sessions_.size() + sessionsStarting_ < maxSessions_) {
      ++sessionsStarting_;
      return true;
    }
    ++refusedSinceReport_;
    const long long now = toMs(Clock::now());
    if (!lastRefusalReportMs_ || now - *lastRefusalReportMs_ >= kRefusalReportMs) {
      refusedToReport = std::exchange(refusedSinceReport_, 0);
      lastRefusalReportMs_ = now;
    }
  }
  if (refusedToReport > 0)
    Wt::log("warning") << "http: " << maxSessions_ << " sessions live, the most allowed: "
                       << refusedToReport << " page load(s) refused";
  return false;
}

void WebController::releaseSlot() {
  std::lock_guard<std::mutex> lock(mutex_);
  --sessionsStarting_;
}

std::optional<std::string> WebController::createSession(web::EnvironmentData env) {
  Reservation slot(*this);
  if (!slot.held())
    return std::nullopt;
  auto session = std::make_shared<Session>();
  env.sessionId = newSessionId();
  session->backend = factory_(env);
  if (!session->backend)
    throw std::runtime_error("the application could not be created");
  std::string page = session->backend->renderPage();
  if (session->backend->alive()) {
    session->lastAccessMs = toMs(Clock::now());
    slot.fill(env.sessionId, std::move(session));
  }
  return page;
}

std::optional<std::string> WebController::handleEvents(const std::string& sessionId,
                                                        const std::string& body) {
  SessionPtr session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(sessionId);
    if (it == sessions_.end())
      return std::nullopt;
    session = it->second;
  }
  std::lock_guard<std::mutex> lock(session->mutex);
  if (!session->backend)
    return std::nullopt;  // ended while this request waited for it
  session->heardFrom = true;
  session->lastAccessMs = toMs(Clock::now());
  std::string reply;
  try {
    reply = session->backend->handleEvents(body);
  } catch (const std::invalid_argument&) {
    throw;
  } catch (...) {
    retire(sessionId, *session);
    throw;
  }
  session->lastAccessMs = toMs(Clock::now());
  if (!session->backend->alive())
    retire(sessionId, *session);
  return reply;
}

void WebController::retire(const std::string& id, Session& session) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(id);
    if (it != sessions_.end() && it->second.get() == &session)
      sessions_.erase(it);
  }
  session.backend.reset();
  ++endedSinceTrim_;
}

bool WebController::expired(const Session& session, long long nowMs) const {
  const std::chrono::milliseconds allowance =
      session.heardFrom ? timeout_ : std::min(timeout_, announceGrace_);
  return session.lastAccessMs < nowMs - allowance.count();
}

void WebController::expireSessions(Clock::time_point now) {
  const long long nowMs = toMs(now);
  std::vector<std::pair<std::string, SessionPtr>> candidates;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : sessions_)
      if (expired(*entry.second, nowMs))
        candidates.push_back(entry);
  }
  for (auto& [id, session] : candidates) {
    std::unique_lock<std::mutex> lock(session->mutex, std::try_to_lock);
    if (lock.owns_lock() && session->backend && expired(*session, nowMs))
      retire(id, *session);
  }
  candidates.clear();
  returnFreedMemory();
}

// glibc keeps freed memory in its arenas for the next allocations; after a crowd of sessions
// (a crawler's, a flood's) has gone, the process would stay at its peak size.
void WebController::returnFreedMemory() {
  if (endedSinceTrim_ < kTrimAfterEnded)
    return;
  endedSinceTrim_ = 0;
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

std::chrono::milliseconds WebController::expiryInterval() const {
  using std::chrono::milliseconds;
  return std::clamp(std::min(timeout_, announceGrace_) / 4, milliseconds(200), milliseconds(5000));
}

std::chrono::seconds WebController::retryAfter() const {
  auto seconds = std::chrono::ceil<std::chrono::seconds>(announceGrace_);
  return std::max(seconds, std::chrono::seconds(1));
}

void WebController::shutdown() {
  std::map<std::string, SessionPtr> sessions;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    sessions.swap(sessions_);
  }
  for (auto& entry : sessions) {
    std::lock_guard<std::mutex> lock(entry.second->mutex);
    entry.second->backend.reset();
  }
}

std::size_t WebController::sessionCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sessions_.size();
}

}  // namespace http
}  // namespace Wt
