// The connector's own request and response: what the request handler works on, free of sockets.
#ifndef WT_HTTP_HTTP_MESSAGE_H_
#define WT_HTTP_HTTP_MESSAGE_H_

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Wt {
namespace http {

struct HttpRequest {
  std::string method;
  std::string target;   // as received: path and query, still encoded
  std::string body;
  std::string clientAddress;
  std::map<std::string, std::string> headers;  // lower-case names

  // The header's value, or "" when absent.
  std::string header(const std::string& lowerCaseName) const;
};

struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;

  void addHeader(const std::string& name, const std::string& value) {
    headers.emplace_back(name, value);
  }
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_HTTP_MESSAGE_H_
