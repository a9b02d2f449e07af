#include "http/RequestRules.h"

namespace Wt {
namespace http {

std::optional<HttpResponse> checkRequestRules(const HttpRequest&) { return std::nullopt; }

}  // namespace http
}  // namespace Wt
