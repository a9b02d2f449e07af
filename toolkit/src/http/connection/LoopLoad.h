// One connection counted on its event loop for as long as it lives: the listener gives each new
// connection to the loop that counts the fewest.
#ifndef WT_HTTP_CONNECTION_LOOP_LOAD_H_
#define WT_HTTP_CONNECTION_LOOP_LOAD_H_

#include <atomic>
#include <memory>
#include <utility>

namespace Wt {
namespace http {

class LoopLoad {
 public:
  LoopLoad() = default;
  explicit LoopLoad(std::shared_ptr<std::atomic<int>> counter) : counter_(std::move(counter)) {
    ++*counter_;
  }
  ~LoopLoad() {
    if (counter_)
      --*counter_;
  }
  LoopLoad(LoopLoad&& other) noexcept = default;
  LoopLoad& operator=(LoopLoad&&) = delete;
  LoopLoad(const LoopLoad&) = delete;
  LoopLoad& operator=(const LoopLoad&) = delete;

 private:
  std::shared_ptr<std::atomic<int>> counter_;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_LOOP_LOAD_H_
