#include "http/HttpMessage.h"

namespace Wt {
namespace http {

std::string HttpRequest::header(const std::string& lowerCaseName) const {
  auto it = headers.find(lowerCaseName);
  return it == headers.end() ? std::string() : it->second;
}

}  // namespace http
}  // namespace Wt
