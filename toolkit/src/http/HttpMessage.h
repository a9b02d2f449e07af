// The connector's own request and response: what the request handler works on, free of sockets.
#ifndef WT_HTTP_HTTP_MESSAGE_H_
#define WT_HTTP_HTTP_MESSAGE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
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
  int version = 11;  // 11 for HTTP/1.1, 10 for HTTP/1.0
  std::map<std::string, std::string> headers;  // lower-case names; repeated fields joined by ", "
  std::map<std::string, int> fieldCounts;       // how often each (lower-case) field was sent

  // The header's value, or "" when absent.
  std::string header(const std::string& lowerCaseName) const;
};

class FileDescriptor;

// Bytes of a buffer that others (the static-file cache) share: sent without a copy.
struct SharedBytes {
  std::shared_ptr<const std::string> data;
  std::size_t offset = 0;
  std::size_t length = 0;
};

// Bytes of an open file: the connection hands them to sendfile(2).
struct FileBytes {
  std::shared_ptr<const FileDescriptor> file;
  long long offset = 0;
  long long length = 0;
};

struct HttpResponse {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Static files set one of these instead of body.
  std::optional<SharedBytes> sharedBody;
  std::optional<FileBytes> fileBody;
  // The connection ends after this response: what follows the request cannot be trusted.
  bool closeConnection = false;
  bool lengthUnknown = false;  // HEAD of a page never rendered: the head gives no Content-Length

  void addHeader(const std::string& name, const std::string& value) {
    headers.emplace_back(name, value);
  }
  bool hasExternalBody() const { return sharedBody || fileBody; }
  std::size_t bodySize() const;
};

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_HTTP_MESSAGE_H_
