// The protocol's rules for a request as a whole, checked before it is routed: what a request must
// carry (Host) and what it may not (a body framing we cannot trust).
#ifndef WT_HTTP_REQUEST_RULES_H_
#define WT_HTTP_REQUEST_RULES_H_

#include <optional>

#include "http/HttpMessage.h"

namespace Wt {
namespace http {

// The refusal for a request that breaks a rule, or nothing when it may be routed.
std::optional<HttpResponse> checkRequestRules(const HttpRequest& request);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_REQUEST_RULES_H_
