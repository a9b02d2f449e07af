// The status line and header fields of a response, as sent. Written here rather than by Beast's
// serializer: for small static files that serializer cost more than everything else together.
#ifndef WT_HTTP_CONNECTION_RESPONSE_HEAD_H_
#define WT_HTTP_CONNECTION_RESPONSE_HEAD_H_

#include <cstddef>
#include <string>

#include "http/message/HttpMessage.h"

namespace Wt {
namespace http {

// HTTP/1.1, with Date, Content-Type (when set), the response's headers in order,
// "Connection: close" unless kept alive, Content-Length (unless the response's length is
// unknown and nothing is sent), and the empty line.
std::string responseHead(const HttpResponse& response, std::size_t contentLength, bool keepAlive);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_CONNECTION_RESPONSE_HEAD_H_
