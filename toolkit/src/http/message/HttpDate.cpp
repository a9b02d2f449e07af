/*
 * Formats and parses IMF-fixdate in UTC, using one shared pattern for both directions.
 */
#include "http/message/HttpDate.h"

#include <cstring>
#include <time.h>

namespace Wt {
namespace http {

namespace {
const char* const kFormat = "%a, %d %b %Y %H:%M:%S GMT";
}

std::string formatHttpDate(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buffer[64];
  std::size_t n = std::strftime(buffer, sizeof buffer, kFormat, &tm);
  return std::string(buffer, n);
}

std::optional<std::time_t> parseHttpDate(const std::string& text) {
  std::tm tm{};
  const char* end = strptime(text.c_str(), kFormat, &tm);
  // Trailing text after the date makes the whole value unreadable rather than ignored.
  if (!end || *end != '\0')
    return std::nullopt;
  // timegm reads the fields as UTC, matching the GMT suffix.
  return timegm(&tm);
}

}  // namespace http
}  // namespace Wt
