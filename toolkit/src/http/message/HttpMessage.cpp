/*
 * Out-of-line members of the request and response types: the header lookup by lower-case name,
 * bounds checks on the two kinds of external body slice, and a body size that follows whichever
 * body is set.
 */
#include "http/message/HttpMessage.h"

#include <stdexcept>

#include "http/files/DocumentRoot.h"

namespace Wt {
namespace http {

std::string HttpRequest::header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? std::string() : it->second;
}

SharedBytes::SharedBytes(std::shared_ptr<const std::string> data, std::size_t offset,
                         std::size_t length)
    : data_(std::move(data)), offset_(offset), length_(length) {
  const std::size_t available = data_ ? data_->size() : 0;
  // Compares length with the room left after offset, not offset + length with available, so a huge
  // length cannot wrap around and pass; offset 4 with length SIZE_MAX on 10 bytes is refused.
  if (offset > available || length > available - offset)
    throw std::out_of_range("shared bytes beyond their buffer");
}

const char* SharedBytes::data() const { return data_ ? data_->data() + offset_ : nullptr; }

FileBytes::FileBytes(const OpenFile& openFile, long long offset, long long length)
    : file(openFile.descriptor), offset(offset), length(length) {
  const long long available = openFile.status.st_size;
  if (offset < 0 || length < 0 || offset > available || length > available - offset)
    throw std::out_of_range("file bytes beyond the end of the file");
}

int FileBytes::descriptor() const { return file->get(); }

std::size_t HttpResponse::bodySize() const {
  // If more than one body is set, a shared slice wins over a file slice, and either wins over
  // body.
  if (sharedBody)
    return sharedBody->size();
  if (fileBody)
    return static_cast<std::size_t>(fileBody->size());
  return body.size();
}

}  // namespace http
}  // namespace Wt
