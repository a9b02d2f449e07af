/*
 * Turns a raw request target into a decoded path and an ordered parameter list. Origin-form is
 * parsed directly. An http(s) absolute-form URI with a host yields the same path and query. The
 * decoded path is screened for NUL, backslash and dot segments before any parameters are copied.
 */
#include "http/message/RequestTarget.h"

#include <boost/url/parse.hpp>
#include <boost/url/scheme.hpp>
#include <boost/url/url_view.hpp>

namespace Wt {
namespace http {

namespace {

bool hasDotSegment(const std::string& path) {
  std::size_t start = 0;
  // Runs while start <= size so that every segment is visited, the last one included; "/a/.."
  // splits into "", "a" and "..", and the last is caught.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    std::string segment = path.substr(start, end - start);
    if (segment == "." || segment == "..")
      return true;
    start = end + 1;
  }
  return false;
}

bool isSafePath(const std::string& path) {
  return !path.empty() && path[0] == '/' && path.find('\0') == std::string::npos &&
         path.find('\\') == std::string::npos && !hasDotSegment(path);
}

bool isHttpScheme(const boost::urls::url_view& url) {
  return url.scheme_id() == boost::urls::scheme::http ||
         url.scheme_id() == boost::urls::scheme::https;
}

// What a proxy-style client sends: an http(s) URI with a host, which names the resource the
// same way its path would (userinfo has no place in an http URI and is taken as an error).
std::optional<boost::urls::url_view> parseAbsoluteForm(const std::string& target) {
  boost::system::result<boost::urls::url_view> parsed = boost::urls::parse_absolute_uri(target);
  if (!parsed || !isHttpScheme(*parsed) || !parsed->has_authority() || parsed->has_userinfo() ||
      parsed->encoded_host().empty())
    return std::nullopt;
  return *parsed;
}

std::optional<boost::urls::url_view> parseEitherForm(const std::string& target) {
  if (!target.empty() && target[0] == '/') {
    boost::system::result<boost::urls::url_view> parsed = boost::urls::parse_origin_form(target);
    if (!parsed)
      return std::nullopt;
    return *parsed;
  }
  return parseAbsoluteForm(target);
}

}  // namespace

std::optional<std::string> RequestTarget::param(const std::string& name) const {
  for (const auto& p : params)
    if (p.first == name)
      return p.second;
  return std::nullopt;
}

std::optional<RequestTarget> parseRequestTarget(const std::string& target) {
  std::optional<boost::urls::url_view> parsed = parseEitherForm(target);
  if (!parsed)
    return std::nullopt;
  RequestTarget result;
  result.path = parsed->path();
  if (result.path.empty() && parsed->has_authority())
    result.path = "/";
  // The check runs on the decoded path, so an encoded segment such as "%2e%2e" is refused as well.
  if (!isSafePath(result.path))
    return std::nullopt;
  // Repeated keys are all kept in the order sent; param() returns the first of them.
  for (const boost::urls::param& p : parsed->params())
    result.params.emplace_back(p.key, p.value);
  return result;
}

}  // namespace http
}  // namespace Wt
