// The bound on live sessions through the real server with the fake application: a flood of page
// loads gets 503 beyond it, and the sessions that got in carry on.
#include <future>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"
#include "http/config/ServerConfig.h"

namespace {

namespace bhttp = boost::beast::http;

// The bound text is inserted verbatim, so bad values such as "" or "1e3" reach the parser
// unchanged.
std::string configWithBound(const std::string& maxNumSessions) {
  return "<server><application-settings location=\"*\"><session-management>"
         "<max-num-sessions>" + maxNumSessions + "</max-num-sessions>"
         "</session-management></application-settings></server>";
}

// refusals keeps the whole 503 responses so their headers and body can be checked. others counts
// every status other than 200 and 503.
struct FloodResult {
  std::vector<std::string> sessions;  // of the page loads that got in
  std::vector<Response> refusals;
  int others = 0;
};

// Page loads from `clients` connections at once, `each` per connection.
FloodResult flood(unsigned short port, int clients, int each) {
  // std::launch::async gives each client its own thread, so the connections load pages at the same
  // time. Results are gathered in client order, and each get() blocks until that client is done.
  std::vector<std::future<std::vector<Response>>> loads;
  for (int c = 0; c < clients; ++c)
    loads.push_back(std::async(std::launch::async, [port, each] {
      std::vector<Response> responses;
      for (int i = 0; i < each; ++i)
        responses.push_back(loadPage(port, "/"));
      return responses;
    }));
  FloodResult result;
  for (auto& load : loads)
    for (Response& r : load.get()) {
      if (r.result_int() == 200)
        result.sessions.push_back(sessionIdOf(r));
      else if (r.result_int() == 503)
        result.refusals.push_back(std::move(r));
      else
        ++result.others;
    }
  return result;
}

TEST(SessionLimitTest, AFloodOfPageLoadsGetsNoMoreThanTheBoundAndTheSessionsGoOn) {
  ScratchDir config;
  config.write("wt_config.xml", configWithBound("5"));
  FakeServer server({"--config", (config.path() / "wt_config.xml").string()});

  // 8 clients times 10 loads makes 80 page loads. With a bound of 5, the split must be 5 sessions
  // plus 75 refusals plus 0 others.
  FloodResult result = flood(server.port(), 8, 10);
  EXPECT_EQ(result.sessions.size(), 5u);
  EXPECT_EQ(result.refusals.size(), 75u);
  EXPECT_EQ(result.others, 0);
  for (const Response& r : result.refusals) {
    EXPECT_EQ(r[bhttp::field::retry_after], "60");
    EXPECT_EQ(r[bhttp::field::content_type], "text/html; charset=utf-8");
    EXPECT_NE(r.body().find("Service Unavailable"), std::string::npos);
  }
  for (const std::string& sid : result.sessions)
    EXPECT_EQ(postEvents(server.port(), sid, "{}").body(), "{\"count\":1,\"overlap\":false}");

  // A session that ends gives its place to the next page load, and only to one.
  ASSERT_EQ(postEvents(server.port(), result.sessions[0], "{\"close\":true}").result_int(), 200);
  // The "session ended" log line is awaited before the next page load, so the freed place is
  // available. Exactly one load then gets 200 and the next gets 503, because the bound is full
  // again. An older session still answers.
  ASSERT_TRUE(server.process()
                  .waitForLine(std::regex("session ended " + result.sessions[0]),
                               std::chrono::seconds(5))
                  .has_value());
  EXPECT_EQ(loadPage(server.port(), "/").result_int(), 200);
  EXPECT_EQ(loadPage(server.port(), "/").result_int(), 503);
  EXPECT_EQ(postEvents(server.port(), result.sessions[1], "{}").result_int(), 200);
}

TEST(SessionLimitTest, TheBoundComesFromTheConfigurationAndBadValuesAreRefused) {
  ScratchDir dir;
  const std::string file = (dir.path() / "wt_config.xml").string();
  dir.write("wt_config.xml", configWithBound("250"));
  // A bound of 250 is read from the file, and a default-constructed config carries
  // kDefaultMaxSessions. Each bad value must throw ConfigError naming the element; ADD_FAILURE is
  // reached only when nothing was thrown.
  EXPECT_EQ(Wt::http::readServerConfig(file, "").maxSessions, 250u);
  EXPECT_EQ(Wt::http::ServerConfig().maxSessions, Wt::http::kDefaultMaxSessions);
  for (const char* bad : {"0", "-1", "many", "", "1e3"}) {
    dir.write("wt_config.xml", configWithBound(bad));
    try {
      Wt::http::readServerConfig(file, "");
      ADD_FAILURE() << "accepted <max-num-sessions>" << bad;
    } catch (const Wt::http::ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find("bad value for <max-num-sessions>"), std::string::npos)
          << e.what();
    }
  }
}

}  // namespace
