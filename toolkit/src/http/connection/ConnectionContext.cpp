/*
 * Keeps weak pointers to connections in a mutex-guarded list; add's handle is a list iterator,
 * which stays valid as other entries come and go, so remove erases it directly and wakes waiters
 * when the list empties.
 */
#include "http/connection/ConnectionContext.h"

#include "http/connection/Connection.h"

namespace Wt {
namespace http {

ConnectionTracker::Handle ConnectionTracker::add(const std::shared_ptr<Connection>& connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  return connections_.insert(connections_.end(), connection);
}

void ConnectionTracker::remove(Handle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  connections_.erase(handle);
  if (connections_.empty())
    emptied_.notify_all();
}

void ConnectionTracker::forEach(
    const std::function<void(const std::shared_ptr<Connection>&)>& f) {
  std::vector<std::shared_ptr<Connection>> live;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& weak : connections_)
      if (auto connection = weak.lock())
        live.push_back(connection);
  }
  // f runs without the lock held, so it may lead to remove without deadlocking on the mutex.
  for (const auto& connection : live)
    f(connection);
}

bool ConnectionTracker::waitUntilEmpty(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Returns false if the deadline passes with entries still listed.
  return emptied_.wait_until(lock, deadline, [this] { return connections_.empty(); });
}

}  // namespace http
}  // namespace Wt
