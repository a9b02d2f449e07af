// Turns one request into one response: static files, page loads that start sessions, and event
// requests routed to their session. Does no I/O of its own.
#ifndef WT_HTTP_REQUEST_HANDLER_H_
#define WT_HTTP_REQUEST_HANDLER_H_

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/files/DocumentRoot.h"
#include "http/message/HttpMessage.h"
#include "http/sessions/SessionWork.h"
#include "http/files/StaticFiles.h"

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

  using Routed = std::variant<HttpResponse, SessionWork>;

  // A response made at once (static files, refusals, 404s, the head of a page), or the work for
  // a session that makes it: page loads and event requests run application code, which must not
  // hold up the I/O loop.
  Routed dispatch(HttpRequest request);
  // Dispatches and runs the session work, if any, on the calling thread.
  HttpResponse handle(const HttpRequest& request);

 private:
  // What a session request needs once off the loop: an event request names its session (a
  // page load has none yet); the path is the page's, and what errors are logged under.
  struct SessionCall {
    std::string sessionId;
    std::string path;
  };

  std::variant<HttpResponse, SessionCall> route(const HttpRequest& request,
                                                const RequestTarget& target);
  HttpResponse runForSession(const HttpRequest& request, const SessionCall& call);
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
