// The threads that run application code: page loads and event requests. A session's tasks wait
// in a queue of their own and run one at a time, so no thread ever blocks waiting for a session
// that another thread is busy with, and a flooded session holds one thread, not all of them.
#ifndef WT_HTTP_SESSIONS_APPLICATION_POOL_H_
#define WT_HTTP_SESSIONS_APPLICATION_POOL_H_

#include <cstddef>
#include <list>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include <boost/asio/thread_pool.hpp>

namespace Wt {
namespace http {

class ApplicationPool {
 public:
  using Task = std::function<void()>;

  explicit ApplicationPool(std::size_t threads);
  ~ApplicationPool();  // runs the tasks already posted, then joins
  ApplicationPool(const ApplicationPool&) = delete;
  ApplicationPool& operator=(const ApplicationPool&) = delete;

  // Runs task on a pool thread, after the tasks posted before it with the same key; an empty
  // key keeps no order.
  void post(const std::string& key, Task task);

  // Runs task on the calling thread, and returns true, when no task of its key is running or
  // waiting; otherwise runs nothing and returns false. Tasks of the key posted meanwhile wait
  // for it as for any other.
  bool runHereIfIdle(const std::string& key, const Task& task);

  // Waits for the tasks posted so far, and those they post, to finish.
  void join();

 private:
  void runThenNext(const std::string& key, const Task& task);
  void runQueued(const std::string& key);

  boost::asio::thread_pool threads_;
  std::mutex mutex_;
  // The tasks waiting behind the running one, per key; a key is here while one of its tasks runs.
  // A list, because an empty one costs no allocation and most keys never have a task waiting.
  std::unordered_map<std::string, std::list<Task>> waiting_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_SESSIONS_APPLICATION_POOL_H_
