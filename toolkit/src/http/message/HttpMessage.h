// The connector's own request and response: what the request handler works on, free of sockets.
#ifndef WT_HTTP_MESSAGE_HTTP_MESSAGE_H_
#define WT_HTTP_MESSAGE_HTTP_MESSAGE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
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
struct OpenFile;

// Bytes of a buffer that others (the static-file cache) share: sent without a copy. A slice
// never reaches past its buffer, whatever computed its bounds.
class SharedBytes {
 public:
  SharedBytes() = default;
  // Bytes [offset, offset + length) of data; throws std::out_of_range unless all lie inside it.
  SharedBytes(std::shared_ptr<const std::string> data, std::size_t offset, std::size_t length);

  const char* data() const;  // the first byte; nullptr when there is no buffer
  std::size_t size() const { return length_; }

 private:
  std::shared_ptr<const std::string> data_;
  std::size_t offset_ = 0;
  std::size_t length_ = 0;
};

// Bytes of an open file: the connection hands them to sendfile(2). A slice never reaches past
// the size the file had when it was opened, so the announced length is one the file can fill.
class FileBytes {
 public:
  // Bytes [offset, offset + length) of file; throws std::out_of_range unless all lie inside it.
  FileBytes(const OpenFile& file, long long offset, long long length);

  int descriptor() const;                     // the open file
  long long first() const { return offset; }  // where the slice starts in it
  long long size() const { return length; }   // bytes not yet sent

  // Drops the first n bytes, sent by now; throws std::out_of_range unless 0 <= n <= size().
  void advance(long long n) {
    if (n < 0 || n > length)
      throw std::out_of_range("file bytes advanced past their end");
    offset += n;
    length -= n;
  }

 private:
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

#endif  // WT_HTTP_MESSAGE_HTTP_MESSAGE_H_
