// What every connection shares with the server: the handler and the pool its session work runs
// on, the log, the limits, and the bookkeeping a stopping server needs to wait for connections
// and to close the idle ones.
#ifndef WT_HTTP_CONNECTION_CONNECTION_CONTEXT_H_
#define WT_HTTP_CONNECTION_CONNECTION_CONTEXT_H_

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "http/config/ServerLimits.h"

namespace Wt {
namespace http {

class AccessLog;
class ApplicationPool;
class Connection;
class RequestHandler;

class ConnectionTracker {
 public:
  using Handle = std::list<std::weak_ptr<Connection>>::iterator;

  Handle add(const std::shared_ptr<Connection>& connection);
  void remove(Handle handle);
  // Calls f on each live connection.
  void forEach(const std::function<void(const std::shared_ptr<Connection>&)>& f);
  // Whether every connection closed before the deadline.
  bool waitUntilEmpty(std::chrono::steady_clock::time_point deadline);

 private:
  std::mutex mutex_;
  std::condition_variable emptied_;
  std::list<std::weak_ptr<Connection>> connections_;
};

struct ConnectionContext {
  RequestHandler& handler;
  ApplicationPool& pool;  // runs the handler's session work
  AccessLog& accessLog;
  ServerLimits limits;
  std::size_t bodyLimitBytes;
  ConnectionTracker tracker;
  std::atomic<bool> stopping{false};
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_CONNECTION_CONTEXT_H_
