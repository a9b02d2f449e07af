// A request target split into its percent-decoded path and its query parameters.
#ifndef WT_HTTP_MESSAGE_REQUEST_TARGET_H_
#define WT_HTTP_MESSAGE_REQUEST_TARGET_H_

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Wt {
namespace http {

struct RequestTarget {
  std::string path;  // decoded once; starts with "/"
  std::vector<std::pair<std::string, std::string>> params;  // decoded, in order

  // The first value of the parameter, if present.
  std::optional<std::string> param(const std::string& name) const;
};

// Parses an origin-form target ("/path?query") or an absolute-form one ("http://host/path?query",
// http or https, without userinfo; an empty path is "/"): both yield the same path and query.
// Returns nothing for any other target ("*", authority-form), or one whose decoded path holds a
// NUL, a backslash, or a "." or ".." segment: such a path can only be an attempt to leave a
// directory, never a page or a file of ours.
std::optional<RequestTarget> parseRequestTarget(const std::string& target);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_MESSAGE_REQUEST_TARGET_H_
