// The protocol's rules for a request as a whole, checked before it is routed: what a request must
// carry (Host) and what it may not (a body framing we cannot trust).
#ifndef WT_HTTP_MESSAGE_REQUEST_RULES_H_
#define WT_HTTP_MESSAGE_REQUEST_RULES_H_

#include <optional>

#include "http/message/HttpMessage.h"

namespace Wt {
namespace http {

// The refusal for a request that breaks a rule, or nothing when it may be routed:
// - Host: exactly one, a valid host[:port] without userinfo; an HTTP/1.0 request may omit it.
// - Transfer-Encoding: only with HTTP/1.1, never with Content-Length, ending in a single
//   "chunked" (400, connection closed: where its body ends is unknown); other codings before
//   it are not implemented (501, closed).
std::optional<HttpResponse> checkRequestRules(const HttpRequest& request);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_MESSAGE_REQUEST_RULES_H_
