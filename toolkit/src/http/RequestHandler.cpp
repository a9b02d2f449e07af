#include "http/RequestHandler.h"

#include <chrono>
#include <memory>
#include <stdexcept>
#include <utility>

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <Wt/WLogger>

#include "http/files/ContentTypes.h"
#include "http/message/Gzip.h"
#include "http/message/HeaderValues.h"
#include "http/message/RequestRules.h"
#include "http/message/RequestTarget.h"
#include "http/sessions/SessionId.h"
#include "http/sessions/WebController.h"
#include "web/DomElement.h"

namespace Wt {
namespace http {

namespace {

// An event request this small is a click or two: when its session is idle it runs on the I/O
// loop, which saves the two thread wake-ups of a trip through the application pool (they doubled
// a click's round trip). Anything larger, and any page load, runs on the pool.
constexpr std::size_t kLightEventBytes = 2048;

const std::size_t kMinCompressedSize = 256;

bool hasHeader(const HttpResponse& response, const std::string& name) {
  for (const auto& h : response.headers)
    if (h.first == name)
      return true;
  return false;
}

HttpResponse errorPage(const std::string& message) {
  HttpResponse response;
  response.status = 500;
  response.contentType = "text/html; charset=utf-8";
  response.body = "<title>Error occurred.</title><h2>Error occurred.</h2>" + web::escapeHtml(message);
  return response;
}

HttpResponse noSession() { return jsonResponse(404, "{\"error\":\"no-session\"}"); }

// Browsers tell a navigation from a sub-resource fetch in Sec-Fetch-Dest; other clients (curl,
// monitors, older browsers) only by what they accept.
bool isNavigation(const HttpRequest& request) {
  auto dest = request.headers.find("sec-fetch-dest");
  if (dest == request.headers.end())
    return allowsHtml(request.header("accept"));
  std::string value = boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(dest->second));
  return value == "document" || value == "iframe";
}

// Pages and event replies describe one session's state: never store them, never sniff them.
void markPrivate(HttpResponse& response) {
  response.addHeader("Cache-Control", "no-store");
  response.addHeader("X-Content-Type-Options", "nosniff");
}

HttpResponse htmlResponse(int status, std::string body) {
  HttpResponse response;
  response.status = status;
  response.contentType = "text/html; charset=utf-8";
  response.body = std::move(body);
  markPrivate(response);
  return response;
}

// What a page load gets while the bound on live sessions is reached: no application is made.
HttpResponse serverBusy(std::chrono::seconds retryAfter) {
  HttpResponse response = htmlResponse(
      503,
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Service Unavailable</title>"
      "</head><body><h1>Service Unavailable</h1><p>Too many visitors at the moment. Please try "
      "again in a minute.</p></body></html>");
  response.addHeader("Retry-After", std::to_string(retryAfter.count()));
  return response;
}

// The head of a page, for HEAD: no session is started, so there is no body whose length to give.
HttpResponse pageHead() {
  HttpResponse response = htmlResponse(200, std::string());
  response.lengthUnknown = true;
  return response;
}

void compressIfAccepted(HttpResponse& response, const HttpRequest& request) {
  if (!isCompressibleType(response.contentType) || response.hasExternalBody())
    return;
  if (!hasHeader(response, "Vary"))
    response.addHeader("Vary", "Accept-Encoding");
  if (response.status != 200 || hasHeader(response, "Content-Encoding") ||
      response.body.size() < kMinCompressedSize || !acceptsGzip(request.header("accept-encoding")))
    return;
  response.body = gzipCompress(response.body);
  response.addHeader("Content-Encoding", "gzip");
}

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

HttpResponse plainResponse(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.contentType = "text/plain; charset=utf-8";
  response.body = text + "\n";
  return response;
}

HttpResponse jsonResponse(int status, const std::string& json) {
  HttpResponse response;
  response.status = status;
  response.contentType = "application/json";
  response.body = json;
  markPrivate(response);
  return response;
}

RequestHandler::RequestHandler(RoutingConfig config, WebController& controller)
    : config_(std::move(config)),
      controller_(controller),
      docRoot_(config_.docRoot),
      resourcesRoot_(config_.resourcesDir) {}

RequestHandler::Routed RequestHandler::dispatch(HttpRequest request) {
  if (std::optional<HttpResponse> refusal = checkRequestRules(request))
    return std::move(*refusal);
  std::optional<RequestTarget> target = parseRequestTarget(request.target);
  if (!target)
    return plainResponse(400, "Bad Request");
  std::variant<HttpResponse, SessionCall> routed;
  try {
    routed = route(request, *target);
  } catch (const std::exception& e) {
    Wt::log("error") << "http: " << request.method << " " << target->path << ": " << e.what();
    routed = plainResponse(500, "Internal Server Error");
  }
  if (auto* response = std::get_if<HttpResponse>(&routed)) {
    compressIfAccepted(*response, request);
    return std::move(*response);
  }
  SessionCall call = std::get<SessionCall>(std::move(routed));
  std::string sessionId = call.sessionId;
  const bool light = !sessionId.empty() && request.body.size() <= kLightEventBytes;
  auto shared = std::make_shared<const HttpRequest>(std::move(request));
  return SessionWork{std::move(sessionId),
                     [this, shared, call = std::move(call)] { return runForSession(*shared, call); },
                     light};
}

HttpResponse RequestHandler::handle(const HttpRequest& request) {
  Routed routed = dispatch(request);
  if (auto* work = std::get_if<SessionWork>(&routed))
    return work->run();
  return std::get<HttpResponse>(std::move(routed));
}

std::variant<HttpResponse, RequestHandler::SessionCall> RequestHandler::route(
    const HttpRequest& request, const RequestTarget& target) {
  if (std::optional<std::string> sessionId = target.param("wtd")) {
    if (request.method != "POST")
      return jsonResponse(405, "{\"error\":\"method-not-allowed\"}");
    if (!isWellFormedSessionId(*sessionId))
      return noSession();
    return SessionCall{*sessionId, target.path};
  }
  bool staticOnly = false;
  if (std::optional<OpenFile> file = findFile(target.path, staticOnly))
    return files_.serve(*file, target.path, request);
  if (staticOnly || !internalPath(target.path))
    return plainResponse(404, "Not Found");
  const bool head = request.method == "HEAD";
  if ((request.method != "GET" && !head) || !isNavigation(request))
    return plainResponse(404, "Not Found");
  if (head)
    return pageHead();
  return SessionCall{std::string(), target.path};
}

HttpResponse RequestHandler::runForSession(const HttpRequest& request, const SessionCall& call) {
  HttpResponse response;
  try {
    response = call.sessionId.empty() ? startSession(request, call.path)
                                      : handleEvents(request, call.sessionId);
  } catch (const std::exception& e) {
    Wt::log("error") << "http: " << request.method << " " << call.path << ": " << e.what();
    response = plainResponse(500, "Internal Server Error");
  } catch (...) {
    Wt::log("error") << "http: " << request.method << " " << call.path << ": unknown exception";
    response = plainResponse(500, "Internal Server Error");
  }
  compressIfAccepted(response, request);
  return response;
}

HttpResponse RequestHandler::handleEvents(const HttpRequest& request,
                                          const std::string& sessionId) {
  try {
    std::optional<std::string> reply = controller_.handleEvents(sessionId, request.body);
    return reply ? jsonResponse(200, *reply) : noSession();
  } catch (const std::invalid_argument&) {
    return jsonResponse(400, "{\"error\":\"bad-request\"}");
  }
}

HttpResponse RequestHandler::startSession(const HttpRequest& request, const std::string& path) {
  web::EnvironmentData env;
  env.locale = preferredLanguage(request.header("accept-language"));
  env.internalPath = *internalPath(path);
  env.deploymentPath = config_.deployPath;
  env.clientAddress = request.clientAddress;
  env.userAgent = request.header("user-agent");
  env.headers = request.headers;
  env.keepAliveSeconds = config_.keepAliveSeconds;
  env.resourcesUrl = config_.pageResourcesUrl;
  std::optional<std::string> page;
  try {
    page = controller_.createSession(std::move(env));
  } catch (const std::exception& e) {
    Wt::log("fatal") << e.what();
    return errorPage(e.what());
  } catch (...) {
    Wt::log("fatal") << "Unknown exception";
    return errorPage("Unknown exception");
  }
  if (!page)
    return serverBusy(controller_.retryAfter());
  return htmlResponse(200, std::move(*page));
}

// A file for the path: under the resources URL from the toolkit's resources (the document root
// may add to them); under a listed static prefix, or anywhere when there is no list, from the
// document root. staticOnly tells that the path can never belong to the application.
std::optional<OpenFile> RequestHandler::findFile(const std::string& path, bool& staticOnly) const {
  // An empty resources URL means another server serves them (an absolute resourcesURL).
  staticOnly = !config_.resourcesUrl.empty() && startsWith(path, config_.resourcesUrl);
  if (staticOnly)
    if (auto file = resourcesRoot_.open(path.substr(config_.resourcesUrl.size())))
      return file;
  for (const std::string& prefix : config_.staticPaths)
    if (path == prefix || startsWith(path, prefix + "/"))
      staticOnly = true;
  if (staticOnly || config_.staticPaths.empty())
    return docRoot_.open(path);
  return std::nullopt;
}

// The path below the deployment path ("" for the deployment path itself), or nothing when the
// path lies outside it.
std::optional<std::string> RequestHandler::internalPath(const std::string& path) const {
  const std::string& deploy = config_.deployPath;
  if (path + "/" == deploy)
    return std::string();
  if (!startsWith(path, deploy))
    return std::nullopt;
  std::string below = path.substr(deploy.size() - 1);
  return below == "/" ? std::string() : below;
}

}  // namespace http
}  // namespace Wt
