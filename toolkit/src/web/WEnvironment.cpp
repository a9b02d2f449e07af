/*
 * Builds the environment from the connector's data and normalises what came with the request. The
 * internal path is cleaned unless it is empty, an empty deployment path becomes "/", and the
 * resources URL always ends in "/". Header lookups lower-case the name to match headers stored
 * under lower-case names. The test environment fills in fixed values and stores headers the same
 * way.
 */
#include <Wt/WEnvironment>

#include <cctype>

#include <Wt/Test/WTestEnvironment>

#include "web/ApplicationImpl.h"
#include "web/SessionBackend.h"

namespace Wt {

namespace {
std::string lowerCase(const std::string& name) {
  std::string lower;
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string folderUrl(const std::string& url) {
  // "" gives "resources/", "static" gives "static/", and "static/" is kept as it is.
  if (url.empty()) return "resources/";
  return url.back() == '/' ? url : url + '/';
}
}  // namespace

WEnvironment::WEnvironment() = default;

WEnvironment::WEnvironment(const web::EnvironmentData& data)
    : locale_(data.locale),
      // The path comes from the browser: "//host/x" must not reach the application as such.
      internalPath_(data.internalPath.empty()
                        ? std::string()
                        : web::ApplicationImpl::cleanInternalPath(data.internalPath)),
      deploymentPath_(data.deploymentPath.empty() ? "/" : data.deploymentPath),
      sessionId_(data.sessionId),
      userAgent_(data.userAgent),
      clientAddress_(data.clientAddress),
      headers_(data.headers),
      keepAliveSeconds_(data.keepAliveSeconds),
      resourcesUrl_(folderUrl(data.resourcesUrl)) {}

WEnvironment::~WEnvironment() = default;

std::string WEnvironment::headerValue(const std::string& name) const {
  auto it = headers_.find(lowerCase(name));
  // A missing header reads the same as an empty one.
  return it == headers_.end() ? std::string() : it->second;
}

namespace Test {

WTestEnvironment::WTestEnvironment(EntryPointType) {
  locale_ = WLocale("en");
  sessionId_ = "testwtd";
  userAgent_ = "Mozilla/5.0 (X11; Linux x86_64; rv:3.0) Gecko Firefox/3.0";
}

void WTestEnvironment::setHeaderValue(const std::string& name, const std::string& value) {
  headers_[lowerCase(name)] = value;
}

}  // namespace Test
}  // namespace Wt
