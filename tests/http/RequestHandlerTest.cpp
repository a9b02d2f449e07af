// The request handler without sockets: which requests are page loads, what HEAD of a page
// answers, and page loads beyond the bound on live sessions.
#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "TestServer.h"
#include "http/RequestHandler.h"
#include "http/connection/ResponseHead.h"
#include "http/sessions/WebController.h"

namespace {

using namespace std::chrono_literals;
using Wt::http::HttpRequest;
using Wt::http::HttpResponse;
using Wt::http::RequestHandler;
using Wt::http::WebController;

// A page that shows its session id; "close" ends the session.
class StubSession : public Wt::web::SessionBackend {
 public:
  // Counts every application made through the shared counter, so tests can tell whether a request
  // created one.
  StubSession(const std::string& id, std::atomic<int>& created) : id_(id) { ++created; }
  std::string renderPage() override { return "<p>" + id_ + "</p>"; }
  // Any body but "close" keeps the session alive; "close" marks it ended, after which the bounded
  // test expects its place to be freed.
  std::string handleEvents(const std::string& body) override {
    alive_ = body != "close";
    return "{\"ops\":[]}";
  }
  bool alive() const override { return alive_; }

 private:
  std::string id_;
  bool alive_ = true;
};

std::string headerOf(const HttpResponse& response, const std::string& name) {
  for (const auto& [n, value] : response.headers)
    if (n == name)
      return value;
  return "<none>";
}

class RequestHandlerTest : public ::testing::Test {
 protected:
  // Each new session gets the environment's session id and bumps created_; sessions time out after
  // 600 seconds and maxSessions bounds how many live at once. handler_ is built after files_ and
  // controller_, following member order, so routing() can write into files_ and the handler can
  // take the controller.
  explicit RequestHandlerTest(std::size_t maxSessions = 100)
      : controller_(
            [this](const Wt::web::EnvironmentData& env) {
              return std::make_unique<StubSession>(env.sessionId, created_);
            },
            600s, maxSessions),
        handler_(routing(), controller_) {}

  Wt::http::RoutingConfig routing() {
    files_.write("root/logo.png", "PNG");
    files_.write("resources/wt.js", "js");
    Wt::http::RoutingConfig config;
    config.docRoot = files_.path() / "root";
    config.resourcesDir = files_.path() / "resources";
    return config;
  }

  // Every request carries Host: localhost and a count of 1 for each field, as the connection would
  // hand over a request with no repeated fields.
  HttpResponse request(const std::string& method, const std::string& target,
                       const std::map<std::string, std::string>& headers = {},
                       const std::string& body = {}) {
    HttpRequest r;
    r.method = method;
    r.target = target;
    r.body = body;
    r.clientAddress = "127.0.0.1";
    r.headers = headers;
    r.headers["host"] = "localhost";
    for (const auto& h : r.headers)
      r.fieldCounts[h.first] = 1;
    return handler_.handle(r);
  }

  // A page load as a browser makes it; returns the new session's id, or "" when refused.
  std::string loadPage() {
    HttpResponse page = request("GET", "/", {{"sec-fetch-dest", "document"}});
    if (page.status != 200)
      return "";
    // The body is "<p>" + id + "</p>": dropping 3 characters in front and 4 behind leaves the id,
    // so "<p>abc</p>" of size 10 gives substr(3, 3) = "abc".
    return page.body.substr(3, page.body.size() - 7);
  }

  ScratchDir files_;
  std::atomic<int> created_{0};
  WebController controller_;
  RequestHandler handler_;
};

// Session starts are counted through created_, so a case that answers 200 but is a HEAD, a static
// file or a resource must leave the count unchanged.
TEST_F(RequestHandlerTest, NavigationsStartSessionsAndSubresourceFetchesDoNot) {
  const char* const kFirefoxImage = "image/avif,image/webp,*/*";
  const char* const kBrowserPage = "text/html,application/xhtml+xml,*/*;q=0.8";
  struct Case {
    const char* method;
    const char* target;
    std::map<std::string, std::string> headers;
    int status;
    bool startsSession;
  } cases[] = {
      // Clients without Sec-Fetch-Dest: the Accept value decides, by its media ranges.
      {"GET", "/", {}, 200, true},
      {"GET", "/menu_help", {{"accept", kBrowserPage}}, 200, true},
      {"GET", "/", {{"accept", "*/*"}}, 200, true},
      {"GET", "/", {{"accept", "text/*;q=0.1"}}, 200, true},
      {"GET", "/", {{"accept", "TEXT/HTML;level=1;q=0.5"}}, 200, true},
      {"GET", "/", {{"accept", "  "}}, 200, true},
      {"GET", "/", {{"accept", "application/json"}}, 404, false},
      {"GET", "/", {{"accept", "text/html;q=0, */*"}}, 404, false},  // the specific range wins
      {"GET", "/", {{"accept", "*/*;q=0"}}, 404, false},
      {"GET", "/", {{"accept", "text/htmlx, application/text/html"}}, 404, false},
      {"GET", "/", {{"accept", "*/*;q=abc"}}, 404, false},
      {"GET", "/", {{"accept", "*/html"}}, 404, false},
      {"GET", "/favicon.ico", {{"accept", kFirefoxImage}}, 200, true},
      // Browsers: Sec-Fetch-Dest decides, whatever they accept.
      {"GET", "/favicon.ico", {{"sec-fetch-dest", "image"}, {"accept", kFirefoxImage}}, 404,
       false},
      {"GET", "/app.js", {{"sec-fetch-dest", "script"}, {"accept", "*/*"}}, 404, false},
      {"GET", "/", {{"sec-fetch-dest", "empty"}, {"accept", kBrowserPage}}, 404, false},
      {"GET", "/", {{"sec-fetch-dest", "document"}, {"accept", "image/png"}}, 200, true},
      {"GET", "/frame", {{"sec-fetch-dest", "iframe"}}, 200, true},
      // Other methods, static files and the toolkit's resources never start a session.
      {"HEAD", "/", {}, 200, false},
      {"HEAD", "/favicon.ico", {{"sec-fetch-dest", "image"}}, 404, false},
      {"POST", "/", {{"accept", kBrowserPage}}, 404, false},
      {"PUT", "/menu_help", {}, 404, false},
      {"GET", "/logo.png", {{"accept", kBrowserPage}}, 200, false},
      {"GET", "/resources/missing.js", {}, 404, false},
  };
  for (const Case& c : cases) {
    // A case must create exactly one application when it starts a session and none otherwise.
    const int before = created_;
    HttpResponse r = request(c.method, c.target, c.headers);
    // The label shows the first header value in the map's order, alongside method and target.
    std::string what = std::string(c.method) + " " + c.target + " " +
                       (c.headers.empty() ? "" : c.headers.begin()->second);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(created_ - before, c.startsSession ? 1 : 0) << what;
  }
}

TEST_F(RequestHandlerTest, HeadOfAPageHasThePagesHeadersButNoLength) {
  // HEAD of a page path answers with the page's type and no-store, yet carries no body, makes no
  // session, and responseHead leaves out Content-Length entirely rather than announcing 0.
  HttpResponse head = request("HEAD", "/menu_help");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.contentType, "text/html; charset=utf-8");
  EXPECT_EQ(headerOf(head, "Cache-Control"), "no-store");
  EXPECT_EQ(head.bodySize(), 0u);
  const std::string sent = Wt::http::responseHead(head, head.bodySize(), true);
  EXPECT_EQ(sent.find("Content-Length"), std::string::npos) << sent;
  EXPECT_EQ(controller_.sessionCount(), 0u);

  // Every other response still says its length, an empty one too.
  for (const char* target : {"/favicon.ico", "/logo.png"}) {
    // For these HEAD requests the head must include Content-Length with the response's body size,
    // even when that is 0.
    HttpResponse other = request("HEAD", target, {{"sec-fetch-dest", "image"}});
    std::string expected = "Content-Length: " + std::to_string(other.bodySize()) + "\r\n";
    EXPECT_NE(Wt::http::responseHead(other, other.bodySize(), true).find(expected),
              std::string::npos)
        << target;
  }
}

class BoundedRequestHandlerTest : public RequestHandlerTest {
 protected:
  // A bound of two live sessions, so the third page load meets the limit.
  BoundedRequestHandlerTest() : RequestHandlerTest(2) {}
};

TEST_F(BoundedRequestHandlerTest, PageLoadsBeyondTheBoundGet503AndLiveSessionsGoOn) {
  // Two page loads fill the bound.
  std::string first = loadPage(), second = loadPage();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());

  // The third is refused with 503 and Retry-After: 60, before any application is made.
  HttpResponse refused = request("GET", "/menu_help", {{"sec-fetch-dest", "document"}});
  EXPECT_EQ(refused.status, 503);
  EXPECT_EQ(headerOf(refused, "Retry-After"), "60");
  EXPECT_EQ(refused.contentType, "text/html; charset=utf-8");
  EXPECT_NE(refused.body.find("<h1>Service Unavailable</h1>"), std::string::npos);
  EXPECT_EQ(created_, 2) << "an application was made for a refused page load";

  // HEAD answers for the page path as before: a health check must not take the server out of
  // a balancer's rotation, and with it the sessions it has.
  EXPECT_EQ(request("HEAD", "/").status, 200);

  // A session is addressed by its id in the wtd parameter; "{}" keeps the first alive, "close"
  // ends the second.
  EXPECT_EQ(request("POST", "/?wtd=" + first, {}, "{}").status, 200);
  EXPECT_EQ(request("POST", "/?wtd=" + second, {}, "close").status, 200);
  // One place is free again, so one more page load succeeds and the next is refused.
  EXPECT_FALSE(loadPage().empty()) << "the closed session's place was not freed";
  EXPECT_TRUE(loadPage().empty());
}

}  // namespace
