/*
 * Stores the resources folder URL in a function-local static that starts as "resources/". Setting
 * it turns an empty string into that default and adds a missing trailing slash, so "static"
 * becomes "static/".
 */
#include "web/ServerSettings.h"

namespace Wt {
namespace web {

namespace {
std::string& storedResourcesUrl() {
  static std::string url = "resources/";
  return url;
}
}  // namespace

void setResourcesUrl(const std::string& url) {
  std::string value = url.empty() ? "resources/" : url;
  if (value.back() != '/') value += '/';
  storedResourcesUrl() = value;
}

const std::string& resourcesUrl() { return storedResourcesUrl(); }

}  // namespace web
}  // namespace Wt
