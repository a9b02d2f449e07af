#include "http/connection/ResponseHead.h"

#include <ctime>
#include <ostream>  // boost/beast/http/status.hpp uses it without including it

#include <boost/beast/http/status.hpp>

#include "http/message/HttpDate.h"

namespace Wt {
namespace http {

namespace {

// The Date value changes once a second: format it once a second per thread.
const std::string& currentDate() {
  thread_local std::time_t formattedAt = -1;
  thread_local std::string formatted;
  std::time_t now = std::time(nullptr);
  if (now != formattedAt) {
    formatted = formatHttpDate(now);
    formattedAt = now;
  }
  return formatted;
}

void appendField(std::string& head, const std::string& name, const std::string& value) {
  head.append(name).append(": ").append(value).append("\r\n");
}

}  // namespace

std::string responseHead(const HttpResponse& response, std::size_t contentLength,
                         bool keepAlive) {
  const auto reason = boost::beast::http::obsolete_reason(
      static_cast<boost::beast::http::status>(response.status));
  std::string head;
  head.reserve(512);
  head.append("HTTP/1.1 ").append(std::to_string(response.status)).append(" ");
  head.append(reason.data(), reason.size()).append("\r\n");
  appendField(head, "Date", currentDate());
  if (!response.contentType.empty())
    appendField(head, "Content-Type", response.contentType);
  for (const auto& header : response.headers)
    appendField(head, header.first, header.second);
  if (!keepAlive)
    head.append("Connection: close\r\n");
  // Only an empty body may go without a length: any other needs it to be framed.
  if (!response.lengthUnknown || contentLength > 0)
    appendField(head, "Content-Length", std::to_string(contentLength));
  head.append("\r\n");
  return head;
}

}  // namespace http
}  // namespace Wt
