/*
 * Header lookup returning "" when absent, and body size taken from shared bytes first, then file
 * bytes, then the inline body.
 */
#include "http/HttpMessage.h"

namespace Wt {
namespace http {

std::string HttpRequest::header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? std::string() : it->second;
}

std::size_t HttpResponse::bodySize() const {
  if (sharedBody)
    return sharedBody->length;
  if (fileBody)
    return static_cast<std::size_t>(fileBody->length);
  return body.size();
}

}  // namespace http
}  // namespace Wt
