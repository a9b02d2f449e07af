/*
 * Maps a path's extension, lower-cased, to a content type through a fixed table, falling back to
 * application/octet-stream, and tells which types are text worth gzipping; StaticFiles types each
 * response by path and then asks whether that type compresses.
 */
#include "http/files/ContentTypes.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace Wt {
namespace http {

std::string contentTypeForPath(const std::string& path) {
  static const std::map<std::string, std::string> types = {
      {"html", "text/html; charset=utf-8"}, {"htm", "text/html; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},   {"js", "application/javascript; charset=utf-8"},
      {"json", "application/json"},         {"txt", "text/plain; charset=utf-8"},
      {"xml", "application/xml"},           {"png", "image/png"},
      {"jpg", "image/jpeg"},                {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},                 {"svg", "image/svg+xml"},
      {"ico", "image/x-icon"},              {"mp3", "audio/mpeg"},
      {"ogg", "audio/ogg"},                 {"oga", "audio/ogg"},
      {"wav", "audio/wav"},                 {"woff", "font/woff"},
      {"woff2", "font/woff2"}};
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  // A dot counts only in the last path component: in "a.d/readme" the dot at 1 comes before the
  // slash at 3, so the fallback is used.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "application/octet-stream";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

bool isCompressibleType(const std::string& contentType) {
  // A prefix test, so a type that carries "; charset=utf-8" still counts.
  for (const char* prefix : {"text/html", "text/css", "application/javascript", "application/json"})
    if (contentType.compare(0, std::char_traits<char>::length(prefix), prefix) == 0)
      return true;
  return false;
}

}  // namespace http
}  // namespace Wt
