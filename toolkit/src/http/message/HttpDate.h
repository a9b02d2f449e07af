// HTTP dates (RFC 7231 IMF-fixdate), for Last-Modified and If-Modified-Since.
#ifndef WT_HTTP_MESSAGE_HTTP_DATE_H_
#define WT_HTTP_MESSAGE_HTTP_DATE_H_

#include <ctime>
#include <optional>
#include <string>

namespace Wt {
namespace http {

std::string formatHttpDate(std::time_t t);      // "Sun, 06 Nov 1994 08:49:37 GMT"
std::optional<std::time_t> parseHttpDate(const std::string& text);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_MESSAGE_HTTP_DATE_H_
