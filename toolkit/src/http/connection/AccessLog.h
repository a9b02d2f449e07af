// The access log: one Common Log Format line per response.
#ifndef WT_HTTP_CONNECTION_ACCESS_LOG_H_
#define WT_HTTP_CONNECTION_ACCESS_LOG_H_

#include <fstream>
#include <mutex>
#include <string>

namespace Wt {
namespace http {

class AccessLog {
 public:
  // "" writes to stdout, "-" writes nothing, anything else appends to that file. Throws
  // std::runtime_error when the file cannot be opened.
  explicit AccessLog(const std::string& destination);
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // The request line is written escaped (\xhh outside printable ASCII) and cut after 1 KB.
  void record(const std::string& clientAddress, const std::string& requestLine, int status,
              std::size_t bytes);

 private:
  std::mutex mutex_;
  std::ofstream file_;
  std::ostream* out_ = nullptr;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_ACCESS_LOG_H_
