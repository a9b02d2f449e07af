// One HTTP response as the load clients read it: the status, the head as it came (looked up on
// demand, since most benchmarks read no header at all) and the body.
#ifndef BENCH_BENCH_RESPONSE_H_
#define BENCH_BENCH_RESPONSE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

class BenchResponse {
 public:
  int status = 0;
  // From the status line to the blank line that ends the header fields, both included.
  std::string head;
  std::string body;
  // Whether the connection may carry the next request.
  bool keepAlive = false;

  // The value of the first field called `name` (any case), without surrounding blanks; empty
  // when there is none. Points into `head`.
  std::string_view header(std::string_view name) const {
    std::string_view rest(head);
    for (std::size_t lineEnd = rest.find("\r\n"); lineEnd != std::string_view::npos;
         lineEnd = rest.find("\r\n")) {
      rest.remove_prefix(lineEnd + 2);
      const std::size_t colon = rest.find(':');
      const std::size_t next = rest.find("\r\n");
      if (colon < next && equalsIgnoringCase(rest.substr(0, colon), name))
        return trimmed(rest.substr(colon + 1, next - colon - 1));
    }
    return {};
  }

  // Whether a comma-separated field value lists `token` (any case), as in Connection: close.
  static bool listsToken(std::string_view value, std::string_view token) {
    while (!value.empty()) {
      const std::size_t comma = value.find(',');
      if (equalsIgnoringCase(trimmed(value.substr(0, comma)), token))
        return true;
      value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
    return false;
  }

 private:
  static bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (lower(a[i]) != lower(b[i]))
        return false;
    return true;
  }

  static char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

  static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
      s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
      s.remove_suffix(1);
    return s;
  }
};

}  // namespace bench

#endif  // BENCH_BENCH_RESPONSE_H_
