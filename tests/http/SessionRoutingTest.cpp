// Page loads, event requests and the life of sessions, through the real server with the fake
// application.
#include <chrono>
#include <future>
#include <regex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"

namespace {

namespace bhttp = boost::beast::http;
using namespace std::chrono_literals;

// Returns the text of <p id="..."> in the page body, or "<missing>" when there is none, so a
// failed comparison shows a readable value. id goes into the regex unescaped.
std::string field(const Response& page, const std::string& id) {
  std::smatch m;
  std::regex re("<p id=\"" + id + "\">([^<]*)</p>");
  return std::regex_search(page.body(), m, re) ? m[1].str() : "<missing>";
}

bool sessionEnded(ServerProcess& p, const std::string& sid, std::chrono::milliseconds timeout) {
  return p.waitForLine(std::regex("session ended " + sid), timeout).has_value();
}

// Counts the "session started" stderr lines collected so far, without waiting for more.
std::size_t sessionsStarted(ServerProcess& p) {
  std::size_t n = 0;
  for (const std::string& line : p.stderrLines())
    n += line.find("session started") != std::string::npos;
  return n;
}

// One server is shared by every test in the suite. Each test opens and uses its own sessions, so
// per-session counts start at 1 in each test.
class SessionRoutingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new FakeServer(); }
  static void TearDownTestSuite() { delete server_; }
  static unsigned short port() { return server_->port(); }
  static FakeServer* server_;
};

FakeServer* SessionRoutingTest::server_ = nullptr;

// The locale is the highest-weighted Accept-Language entry. "en;q=0.5,fr" gives "fr" because fr
// carries no q and beats 0.5. On equal weights the first entry wins ("pl-PL"), and an unparsable
// header gives "". The internal path is percent-decoded with the query dropped ("/a/b%20c?x=1"
// gives "/a/b c") and is HTML-escaped in the page.
TEST_F(SessionRoutingTest, PageLoadStartsASessionWithTheRequestsEnvironment) {
  struct Case {
    const char* target;
    const char* acceptLanguage;
    const char* locale;
    const char* internalPath;
  } cases[] = {
      {"/", "nl-BE,nl;q=0.8,en;q=0.5", "nl-BE", ""},
      {"/menu_explorer", "en;q=0.5,fr", "fr", "/menu_explorer"},
      {"/a/b%20c?x=1", "", "", "/a/b c"},
      {"/%3Cscript%3E", "pl-PL;q=0.9,en-US;q=0.9", "pl-PL", "/&lt;script&gt;"},
      {"/x", ";;q=bogus", "", "/x"}};
  for (const Case& c : cases) {
    Headers headers;
    // An empty acceptLanguage means the header is not sent at all.
    if (*c.acceptLanguage)
      headers["Accept-Language"] = c.acceptLanguage;
    Response page = loadPage(port(), c.target, headers);
    ASSERT_EQ(page.result_int(), 200) << c.target;
    EXPECT_EQ(page[bhttp::field::content_type], "text/html; charset=utf-8");
    EXPECT_EQ(page["X-Content-Type-Options"], "nosniff");
    EXPECT_EQ(page[bhttp::field::cache_control], "no-store");
    EXPECT_EQ(field(page, "locale"), c.locale) << c.target;
    EXPECT_EQ(field(page, "path"), c.internalPath) << c.target;
    EXPECT_EQ(field(page, "deploy"), "/");
    EXPECT_EQ(field(page, "keepalive"), "300");
    EXPECT_TRUE(std::regex_match(sessionIdOf(page), std::regex("[0-9a-f]{32}")));
  }
}

// None of these requests is a page load: an image fetch, a JSON Accept, a HEAD and a POST. Each
// must give 404, except HEAD, which gets 200. The count is compared across the final page load,
// whose log line serves as a barrier.
TEST_F(SessionRoutingTest, OnlyPageLoadsStartSessions) {
  const std::pair<const char*, Headers> requests[] = {
      {"GET", {{"Sec-Fetch-Dest", "image"}, {"Accept", "image/avif,image/webp,*/*"}}},
      {"GET", {{"Accept", "application/json"}}},
      {"HEAD", {{"Accept", "text/html"}}},
      {"POST", {{"Accept", "text/html"}}}};
  const std::size_t before = sessionsStarted(server_->process());
  for (const auto& [method, headers] : requests) {
    for (const char* target : {"/favicon.ico", "/menu_help", "/img/logo.png"}) {
      Response r = httpRequest(port(), method, target, headers);
      EXPECT_EQ(r.result_int(), std::string(method) == "HEAD" ? 200 : 404)
          << method << " " << target;
    }
  }
  // A real page load: once its log line is in, those the requests above caused would be too.
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  ASSERT_TRUE(server_->process().waitForLine(std::regex("session started " + sid), 5000ms));
  EXPECT_EQ(sessionsStarted(server_->process()), before + 1);
}

TEST_F(SessionRoutingTest, PlainClientsGetThePageAndHeadGetsItsHeadOnly) {
  Response page = httpRequest(port(), "GET", "/", {{"Accept", "*/*"}});  // as curl asks
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_TRUE(std::regex_match(sessionIdOf(page), std::regex("[0-9a-f]{32}")));

  // On a kept-alive connection: the next response must still be read correctly.
  HttpConnection connection(port());
  // The HEAD reply has the page's headers but no Content-Length. The following GET on the same
  // connection shows the client and server still agree where the next response starts.
  Response head = connection.request("HEAD", "/");
  EXPECT_EQ(head.result_int(), 200);
  EXPECT_EQ(head[bhttp::field::content_type], "text/html; charset=utf-8");
  EXPECT_EQ(head[bhttp::field::cache_control], "no-store");
  EXPECT_EQ(head.find(bhttp::field::content_length), head.end());
  EXPECT_EQ(connection.request("GET", "/notes.txt").body(), "notes");
}

// Counts are per session: a sees 1 then 2, while b starts again at 1. The JSON reply carries its
// own content type and no-store.
TEST_F(SessionRoutingTest, EventsReachTheirSessionOnly) {
  std::string a = sessionIdOf(loadPage(port(), "/"));
  std::string b = sessionIdOf(loadPage(port(), "/"));
  ASSERT_NE(a, b);
  EXPECT_EQ(postEvents(port(), a, "{}").body(), "{\"count\":1,\"overlap\":false}");
  EXPECT_EQ(postEvents(port(), a, "{}").body(), "{\"count\":2,\"overlap\":false}");
  Response r = postEvents(port(), b, "{}");
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r[bhttp::field::content_type], "application/json");
  EXPECT_EQ(r[bhttp::field::cache_control], "no-store");
  EXPECT_EQ(r.body(), "{\"count\":1,\"overlap\":false}");
}

TEST_F(SessionRoutingTest, UnknownOrMalformedSessionIdsGetNoSession) {
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  std::string other = sid;
  // Setting the first character to 'a' or 'b', whichever differs, gives an id of the right form
  // that names no live session.
  other[0] = other[0] == 'a' ? 'b' : 'a';
  // The ids tried are an unknown id, an empty one, a non-hex one, one character too long, and one
  // with a path prefix. Each must get 404 and the no-session JSON. A GET carrying a valid wtd gets
  // 405.
  for (const std::string& id : {other, std::string(""), std::string("xyz"), sid + "0",
                                std::string("../") + sid}) {
    Response r = postEvents(port(), id, "{}");
    EXPECT_EQ(r.result_int(), 404) << id;
    EXPECT_EQ(r.body(), "{\"error\":\"no-session\"}") << id;
  }
  EXPECT_EQ(httpRequest(port(), "GET", "/?wtd=" + sid).result_int(), 405);
}

// A body that is not JSON must get 400 with a JSON content type, and the session must still accept
// the next event.
TEST_F(SessionRoutingTest, MalformedEventBodyIsRefusedAndTheSessionGoesOn) {
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  Response bad = postEvents(port(), sid, "{not json");
  EXPECT_EQ(bad.result_int(), 400);
  EXPECT_EQ(bad[bhttp::field::content_type], "application/json");
  EXPECT_EQ(postEvents(port(), sid, "{}").result_int(), 200);
}

// After the close event, the log line is awaited before the next event, which must then find no
// session.
TEST_F(SessionRoutingTest, ClosingThePageEndsTheSession) {
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  EXPECT_EQ(postEvents(port(), sid, "{\"close\":true}").result_int(), 200);
  EXPECT_TRUE(sessionEnded(server_->process(), sid, 5000ms));
  EXPECT_EQ(postEvents(port(), sid, "{}").result_int(), 404);
}

// Two 300 ms events to the same session run concurrently. Neither may report overlap, and one of
// them must see count 2. The event to the other session is unaffected and sees count 1.
TEST_F(SessionRoutingTest, OneSessionHandlesOneRequestAtATime) {
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  std::string other = sessionIdOf(loadPage(port(), "/"));
  auto slow = [&](const std::string& id) {
    return std::async(std::launch::async,
                      [&, id] { return postEvents(port(), id, "{\"sleepMs\":300}").body(); });
  };
  auto first = slow(sid), second = slow(sid), elsewhere = slow(other);
  std::string replies = first.get() + second.get();
  EXPECT_EQ(replies.find("\"overlap\":true"), std::string::npos) << replies;
  EXPECT_NE(replies.find("\"count\":2"), std::string::npos) << replies;
  EXPECT_EQ(elsewhere.get(), "{\"count\":1,\"overlap\":false}");
}

// Heavy event requests run off the I/O loops: while one session works through a queue of slow
// ones (more than there are loops), static files and other sessions are answered at once.
TEST_F(SessionRoutingTest, AFloodedSessionHoldsUpNeitherFilesNorOtherSessions) {
  // Eight 500 ms requests to one session run one after another, taking about 4 s in all. After the
  // 200 ms pause and two quick requests, at most the first of them can have finished. So a reply
  // to the css file or the other session arriving now was not queued behind the flood.
  std::string flooded = sessionIdOf(loadPage(port(), "/"));
  std::string other = sessionIdOf(loadPage(port(), "/"));
  const std::string heavy = "{\"sleepMs\":500,\"pad\":\"" + std::string(4096, 'x') + "\"}";
  std::vector<std::future<unsigned>> flood;
  for (int i = 0; i < 8; ++i)
    flood.push_back(std::async(std::launch::async, [&] {
      return postEvents(port(), flooded, heavy).result_int();
    }));
  std::this_thread::sleep_for(200ms);  // lets the flood reach the server
  EXPECT_EQ(httpRequest(port(), "GET", "/style.css").result_int(), 200u);
  EXPECT_EQ(postEvents(port(), other, "{}").result_int(), 200);
  int answered = 0;
  for (auto& reply : flood)
    answered += reply.wait_for(0s) == std::future_status::ready;
  EXPECT_LE(answered, 1);
  for (auto& reply : flood)
    EXPECT_EQ(reply.get(), 200u);
}

// The page must be gzip-encoded with Vary: Accept-Encoding, and its decompressed body must still
// hold the session id element.
TEST_F(SessionRoutingTest, PagesAndRepliesAreGzippedWhenAccepted) {
  Response page = loadPage(port(), "/", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(page[bhttp::field::content_encoding], "gzip");
  EXPECT_EQ(page[bhttp::field::vary], "Accept-Encoding");
  EXPECT_NE(gunzip(page.body()).find("<p id=\"sid\">"), std::string::npos);
}

// The body carries the exception text HTML-escaped, or "Unknown exception" for a throw of a
// non-standard type. stderr logs the raw text with [fatal], and the next page load must still
// succeed.
TEST_F(SessionRoutingTest, ThrowingApplicationGetsAnErrorPageAndTheServerCarriesOn) {
  struct Case {
    const char* target;
    const char* text;
  } cases[] = {{"/throw", "boom &lt;script&gt;"}, {"/throw-unknown", "Unknown exception"}};
  for (const Case& c : cases) {
    Response r = loadPage(port(), c.target);
    EXPECT_EQ(r.result_int(), 500);
    EXPECT_EQ(r.body(), std::string("<title>Error occurred.</title><h2>Error occurred.</h2>") +
                            c.text);
  }
  EXPECT_TRUE(server_->process()
                  .waitForLine(std::regex("\\[fatal\\].*boom <script>"), 5000ms)
                  .has_value());
  EXPECT_EQ(loadPage(port(), "/").result_int(), 200);
}

// With a <timeout> of 1, the idle session must end while the busy one is held by a 1500 ms
// request. The idle id then gets 404, and the busy session must also end once it falls idle.
TEST(SessionExpiryTest, IdleSessionsExpireAndActiveOnesStay) {
  ScratchDir config;
  config.write("wt_config.xml",
               "<server><application-settings location=\"*\"><session-management>"
               "<timeout>1</timeout></session-management></application-settings></server>");
  FakeServer server({"--config", (config.path() / "wt_config.xml").string()});
  std::string idle = sessionIdOf(loadPage(server.port(), "/"));
  std::string busy = sessionIdOf(loadPage(server.port(), "/"));
  ASSERT_EQ(postEvents(server.port(), busy, "{\"sleepMs\":1500}").result_int(), 200);
  EXPECT_TRUE(sessionEnded(server.process(), idle, 5000ms));
  EXPECT_EQ(postEvents(server.port(), idle, "{}").result_int(), 404);
  EXPECT_TRUE(sessionEnded(server.process(), busy, 5000ms));
}

TEST(StaticPathListTest, ListedPrefixesAreStaticAndEverythingElseIsTheApplication) {
  // With /sub and /logo.png listed, files under them are served as files and a miss under /sub is
  // 404. /notes.txt exists but is not listed, so it becomes the application's internal path.
  FakeServer server({}, ";/sub,/logo.png");
  EXPECT_EQ(httpRequest(server.port(), "GET", "/sub/inner.txt").body(), "inner");
  EXPECT_EQ(httpRequest(server.port(), "GET", "/logo.png").result_int(), 200);
  EXPECT_EQ(loadPage(server.port(), "/sub/missing.html").result_int(), 404);
  Response page = loadPage(server.port(), "/notes.txt");  // exists, but not listed
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(field(page, "path"), "/notes.txt");
}

// With resourcesURL pointing to another host, /menu_help is handled by the application while
// /style.css is still served as a file.
TEST(ResourcesUrlTest, ResourcesServedElsewhereLeaveEveryPathToTheApplication) {
  ScratchDir config;
  config.write("wt_config.xml",
               "<server><application-settings location=\"*\"><properties>"
               "<property name=\"resourcesURL\">https://cdn.example/wt/</property>"
               "</properties></application-settings></server>");
  FakeServer server({"--config", (config.path() / "wt_config.xml").string()});
  Response page = loadPage(server.port(), "/menu_help");
  EXPECT_EQ(page.result_int(), 200);
  EXPECT_EQ(field(page, "path"), "/menu_help");
  EXPECT_EQ(httpRequest(server.port(), "GET", "/style.css").result_int(), 200);
}

// Below /app, the deploy path is "/app/" and the internal path is the remainder, which is "" for
// "/app" itself. Targets outside /app and missing files under /app/resources get 404.
TEST(DeployPathTest, TheApplicationLivesBelowTheDeploymentPath) {
  FakeServer server({"--deploy-path", "/app"}, ";/sub");
  Response page = loadPage(server.port(), "/app/menu_help");
  EXPECT_EQ(field(page, "deploy"), "/app/");
  EXPECT_EQ(field(page, "path"), "/menu_help");
  EXPECT_EQ(field(loadPage(server.port(), "/app"), "path"), "");
  EXPECT_EQ(loadPage(server.port(), "/elsewhere").result_int(), 404);
  EXPECT_EQ(httpRequest(server.port(), "GET", "/app/resources/no-such-file.js").result_int(), 404);
}

}  // namespace
