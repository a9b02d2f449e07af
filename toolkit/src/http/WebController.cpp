/*
 * Keeps the live sessions in a map from id to shared Session, guarded by the controller's mutex.
 * createSession renders the first page and registers the session only if its backend is still
 * alive afterwards. handleEvents finds the session under the registry lock, releases that lock,
 * then runs the backend under the session's own mutex. retire, expireSessions and shutdown remove
 * the map entry and destroy the backend while the session's mutex is held, so no request of that
 * session is running.
 */
#include "http/WebController.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "http/SessionId.h"

namespace Wt {
namespace http {

// A session's mutex serialises its requests and guards backend; destroying the backend under it
// guarantees no request of the session runs while its application goes away. Lock order: a
// session's mutex before the registry's.
struct WebController::Session {
  std::mutex mutex;
  std::unique_ptr<web::SessionBackend> backend;
  std::atomic<long long> lastAccessMs{0};
};

WebController::WebController(web::SessionFactory factory, std::chrono::milliseconds sessionTimeout)
    : factory_(std::move(factory)), timeout_(sessionTimeout) {}

WebController::~WebController() { shutdown(); }

long long WebController::nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string WebController::createSession(web::EnvironmentData env) {
  auto session = std::make_shared<Session>();
  env.sessionId = newSessionId();
  session->backend = factory_(env);
  if (!session->backend)
    throw std::runtime_error("the application could not be created");
  std::string page = session->backend->renderPage();
  // A backend that is already not alive after rendering is never registered: the page is still
  // returned, and the session is destroyed with the local pointer.
  if (session->backend->alive()) {
    session->lastAccessMs = nowMs();
    std::lock_guard<std::mutex> lock(mutex_);
    sessions_.emplace(env.sessionId, std::move(session));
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
    // Copying the shared_ptr keeps the Session alive after the registry lock is released, even if
    // retire or shutdown removes the map entry meanwhile.
    session = it->second;
  }
  std::lock_guard<std::mutex> lock(session->mutex);
  if (!session->backend)
    return std::nullopt;  // ended while this request waited for it
  session->lastAccessMs = nowMs();
  std::string reply;
  try {
    reply = session->backend->handleEvents(body);
  } catch (const std::invalid_argument&) {
    throw;
  } catch (...) {
    retire(sessionId, *session);
    throw;
  }
  session->lastAccessMs = nowMs();
  if (!session->backend->alive())
    retire(sessionId, *session);
  return reply;
}

void WebController::retire(const std::string& id, Session& session) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(id);
    // Only erases the entry if it still refers to this very object; shutdown may already have
    // emptied the map.
    if (it != sessions_.end() && it->second.get() == &session)
      sessions_.erase(it);
  }
  session.backend.reset();
}

void WebController::expireSessions() {
  std::vector<std::pair<std::string, SessionPtr>> candidates;
  // Example: with a 600000 ms timeout at now 1000000, sessions last touched before 400000 become
  // candidates.
  const long long deadline = nowMs() - timeout_.count();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : sessions_)
      if (entry.second->lastAccessMs < deadline)
        candidates.push_back(entry);
  }
  for (auto& [id, session] : candidates) {
    // try_to_lock skips a session that is handling a request. lastAccessMs is checked again under
    // its mutex because a request may have touched it after the scan.
    std::unique_lock<std::mutex> lock(session->mutex, std::try_to_lock);
    if (lock.owns_lock() && session->backend && session->lastAccessMs < deadline)
      retire(id, *session);
  }
}

void WebController::shutdown() {
  std::map<std::string, SessionPtr> sessions;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping empties the registry first, so later event requests find nothing. The backends are
    // then reset outside the registry lock, each waiting for its session's running request, which
    // keeps the lock order.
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
