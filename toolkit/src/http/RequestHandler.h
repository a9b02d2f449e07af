// Turns one request into one response: static files, page loads that start sessions, and event
// requests routed to their session. Does no I/O of its own.
#ifndef WT_HTTP_REQUEST_HANDLER_H_
#define WT_HTTP_REQUEST_HANDLER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "http/DocumentRoot.h"
#include "http/HttpMessage.h"
#include "http/StaticFiles.h"

namespace Wt {
namespace http {

class WebController;
struct RequestTarget;

struct RoutingConfig {
  std::filesystem::path docRoot;
  std::vector<std::string> staticPaths;  // URL prefixes; empty: any existing file is static
  std::filesystem::path resourcesDir;    // the toolkit's own resources
  std::string resourcesUrl = "/resources/";  // absolute URL path, ending with "/"
  std::string pageResourcesUrl = "resources/";  // as configured: what pages link
  std::string deployPath = "/";          // starts and ends with "/"
  int keepAliveSeconds = 300;
};

class RequestHandler {
 public:
  RequestHandler(RoutingConfig config, WebController& controller);
  RequestHandler(const RequestHandler&) = delete;
  RequestHandler& operator=(const RequestHandler&) = delete;

  HttpResponse handle(const HttpRequest& request);

 private:
  HttpResponse route(const HttpRequest& request, const RequestTarget& target);
  HttpResponse handleEvents(const HttpRequest& request, const std::string& sessionId);
  HttpResponse startSession(const HttpRequest& request, const std::string& path);
  std::optional<OpenFile> findFile(const std::string& path, bool& staticOnly) const;
  std::optional<std::string> internalPath(const std::string& path) const;

  RoutingConfig config_;
  WebController& controller_;
  DocumentRoot docRoot_;
  DocumentRoot resourcesRoot_;
  StaticFiles files_;
};

// Helpers shared with the connection for its own error replies.
HttpResponse plainResponse(int status, const std::string& text);
HttpResponse jsonResponse(int status, const std::string& json);

}  // namespace http
}  // namespace Wt

#endif  // WT_HTTP_REQUEST_HANDLER_H_
