// The session registry with stand-in sessions: who gets destroyed, when, and on which path.
#include <atomic>
#include <chrono>
#include <stdexcept>

#include <gtest/gtest.h>

#include "http/WebController.h"

namespace {

using namespace std::chrono_literals;
using Wt::http::WebController;

struct Counters {
  std::atomic<int> created{0}, destroyed{0};
};

class StubSession : public Wt::web::SessionBackend {
 public:
  explicit StubSession(Counters& c) : counters_(c) { ++counters_.created; }
  ~StubSession() override { ++counters_.destroyed; }
  std::string renderPage() override { return "<html/>"; }
  std::string handleEvents(const std::string& body) override {
    if (body == "bad")
      throw std::invalid_argument("bad");
    if (body == "crash")
      throw std::runtime_error("crash");
    if (body == "close")
      alive_ = false;
    return "{}";
  }
  bool alive() const override { return alive_; }

 private:
  Counters& counters_;
  bool alive_ = true;
};

class WebControllerTest : public ::testing::Test {
 protected:
  WebController make(std::chrono::milliseconds timeout = 60s) {
    return WebController(
        [this](const Wt::web::EnvironmentData& env) {
          lastId_ = env.sessionId;
          return std::make_unique<StubSession>(counters_);
        },
        timeout);
  }
  std::string start(WebController& c) {
    c.createSession({});
    return lastId_;
  }
  Counters counters_;
  std::string lastId_;
};

TEST_F(WebControllerTest, EventsGoToLiveSessionsAndCloseEndsThem) {
  WebController c = make();
  std::string a = start(c), b = start(c);
  EXPECT_NE(a, b);
  EXPECT_EQ(c.handleEvents(a, "{}"), std::optional<std::string>("{}"));
  EXPECT_FALSE(c.handleEvents("0123456789abcdef0123456789abcdef", "{}"));
  EXPECT_THROW(c.handleEvents(a, "bad"), std::invalid_argument);
  EXPECT_TRUE(c.handleEvents(a, "{}"));  // survived the bad request
  c.handleEvents(a, "close");
  EXPECT_EQ(counters_.destroyed, 1);
  EXPECT_FALSE(c.handleEvents(a, "{}"));
  EXPECT_THROW(c.handleEvents(b, "crash"), std::runtime_error);
  EXPECT_EQ(counters_.destroyed, 2);
  EXPECT_EQ(c.sessionCount(), 0u);
}

TEST_F(WebControllerTest, ExpirySparesRecentSessionsAndShutdownEndsTheRest) {
  WebController c = make(60s);
  std::string a = start(c), b = start(c);
  c.expireSessions();
  EXPECT_EQ(counters_.destroyed, 0);
  EXPECT_TRUE(c.handleEvents(a, "{}"));
  c.shutdown();
  EXPECT_EQ(counters_.destroyed, 2);
  EXPECT_FALSE(c.handleEvents(b, "{}"));
}

}  // namespace
