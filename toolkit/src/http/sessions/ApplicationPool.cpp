#include "http/sessions/ApplicationPool.h"

#include <exception>
#include <utility>

#include <boost/asio/post.hpp>

#include <Wt/WLogger>

namespace net = boost::asio;

namespace Wt {
namespace http {

ApplicationPool::ApplicationPool(std::size_t threads) : threads_(threads) {}

ApplicationPool::~ApplicationPool() { join(); }

void ApplicationPool::post(const std::string& key, Task task) {
  if (key.empty()) {
    net::post(threads_, std::move(task));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto [queue, idle] = waiting_.try_emplace(key);
    if (!idle) {
      queue->second.push_back(std::move(task));
      return;
    }
  }
  net::post(threads_, [this, key, task = std::move(task)] { runThenNext(key, task); });
}

bool ApplicationPool::runHereIfIdle(const std::string& key, const Task& task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!waiting_.try_emplace(key).second)
      return false;
  }
  runThenNext(key, task);
  return true;
}

// A task that throws must not leave its key's queue stalled behind it.
void ApplicationPool::runThenNext(const std::string& key, const Task& task) {
  try {
    task();
  } catch (const std::exception& e) {
    Wt::log("error") << "http: application task failed: " << e.what();
  } catch (...) {
    Wt::log("error") << "http: application task failed";
  }
  runQueued(key);
}

// After a keyed task: the next one of its key goes to the pool, or the key is done.
void ApplicationPool::runQueued(const std::string& key) {
  Task next;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto queue = waiting_.find(key);
    if (queue->second.empty()) {
      waiting_.erase(queue);
      return;
    }
    next = std::move(queue->second.front());
    queue->second.pop_front();
  }
  net::post(threads_, [this, key, next = std::move(next)] { runThenNext(key, next); });
}

void ApplicationPool::join() { threads_.join(); }

}  // namespace http
}  // namespace Wt
