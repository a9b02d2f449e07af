#include "http/message/RequestRules.h"

#include <iterator>
#include <vector>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/url/authority_view.hpp>

#include "http/RequestHandler.h"

namespace bhttp = boost::beast::http;

namespace Wt {
namespace http {

namespace {

int fieldCount(const HttpRequest& request, const std::string& name) {
  auto it = request.fieldCounts.find(name);
  return it == request.fieldCounts.end() ? 0 : it->second;
}

bool hasField(const HttpRequest& request, const std::string& name) {
  return request.headers.count(name) > 0;
}

// What nearly every client sends: a name or IPv4 address made of letters, digits, dots and
// dashes, with an optional port. Each such value is a valid authority, so the full parse below is
// skipped on the way of every request.
bool isPlainHostAndPort(const std::string& value) {
  const std::size_t colon = value.find(':');
  const std::size_t hostEnd = colon == std::string::npos ? value.size() : colon;
  if (hostEnd == 0)
    return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    const bool digit = c >= '0' && c <= '9';
    const bool nameChar = digit || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                          c == '-';
    if (i < hostEnd ? !nameChar : (i > hostEnd && !digit))
      return false;
  }
  return true;
}

// RFC 9110 7.2: uri-host [ ":" port ]; userinfo belongs to no Host value.
bool isValidHost(const std::string& value) {
  if (isPlainHostAndPort(value))
    return true;
  boost::system::result<boost::urls::authority_view> authority =
      boost::urls::parse_authority(value);
  return authority && !authority->has_userinfo() && !authority->encoded_host().empty();
}

std::optional<HttpResponse> checkHost(const HttpRequest& request) {
  if (fieldCount(request, "host") > 1)
    return plainResponse(400, "Bad Request: more than one Host");
  if (!hasField(request, "host")) {
    if (request.version >= 11)
      return plainResponse(400, "Bad Request: no Host");
    return std::nullopt;
  }
  if (!isValidHost(request.headers.find("host")->second))
    return plainResponse(400, "Bad Request: invalid Host");
  return std::nullopt;
}

// The codings in order, or nothing when the value is not a list of bare tokens.
std::optional<std::vector<std::string>> transferCodings(const std::string& value) {
  bhttp::opt_token_list list{value};
  if (!bhttp::validate_list(list))
    return std::nullopt;
  std::vector<std::string> codings;
  for (boost::beast::string_view coding : list)
    codings.emplace_back(coding);
  return codings;
}

HttpResponse refuseAndClose(int status, const std::string& text) {
  HttpResponse response = plainResponse(status, text);
  response.closeConnection = true;
  return response;
}

// RFC 9112 6.1 and 6.3: only a final "chunked" tells where the body ends; anything else would
// leave its bytes to be read as the next request.
std::optional<HttpResponse> checkTransferEncoding(const HttpRequest& request) {
  if (!hasField(request, "transfer-encoding"))
    return std::nullopt;
  if (hasField(request, "content-length"))
    return refuseAndClose(400, "Bad Request: both Transfer-Encoding and Content-Length");
  if (request.version < 11)
    return refuseAndClose(400, "Bad Request: Transfer-Encoding in HTTP/1.0");
  std::optional<std::vector<std::string>> codings =
      transferCodings(request.header("transfer-encoding"));
  if (!codings || codings->empty() || !boost::beast::iequals(codings->back(), "chunked"))
    return refuseAndClose(400, "Bad Request: the final transfer coding is not chunked");
  for (auto it = codings->begin(); it != std::prev(codings->end()); ++it) {
    if (boost::beast::iequals(*it, "chunked"))
      return refuseAndClose(400, "Bad Request: chunked applied twice");
  }
  if (codings->size() > 1)
    return refuseAndClose(501, "Not Implemented: transfer coding " + codings->front());
  return std::nullopt;
}

}  // namespace

std::optional<HttpResponse> checkRequestRules(const HttpRequest& request) {
  if (std::optional<HttpResponse> refusal = checkTransferEncoding(request))
    return refusal;
  return checkHost(request);
}

}  // namespace http
}  // namespace Wt
