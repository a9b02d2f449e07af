// One HTTP/1.1 request of the load clients, serialized once when it is made: a benchmark that
// sends the same request again and again pays for building it only once.
#ifndef BENCH_BENCH_REQUEST_H_
#define BENCH_BENCH_REQUEST_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace bench {

class BenchRequest {
 public:
  using Header = std::pair<std::string_view, std::string_view>;

  // Host is always 127.0.0.1, the only address the clients talk to. A body gets its
  // Content-Length; so does a request other than GET or HEAD without one, as browsers send it.
  BenchRequest(std::string_view method, std::string_view target,
               std::initializer_list<Header> headers = {}, std::string body = "")
      : body_(std::move(body)), headOnly_(method == "HEAD") {
    head_.append(method).append(" ").append(target).append(" HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    for (const Header& header : headers)
      head_.append(header.first).append(": ").append(header.second).append("\r\n");
    if (!body_.empty() || (method != "GET" && !headOnly_))
      head_.append("Content-Length: ").append(std::to_string(body_.size())).append("\r\n");
    head_.append("\r\n");
  }

  const std::string& head() const { return head_; }
  const std::string& body() const { return body_; }
  // The response to a HEAD request announces a length but carries no body.
  bool headOnly() const { return headOnly_; }

 private:
  std::string head_;
  std::string body_;
  bool headOnly_;
};

}  // namespace bench

#endif  // BENCH_BENCH_REQUEST_H_
