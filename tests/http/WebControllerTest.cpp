// The session registry with stand-in sessions: who gets destroyed, when, and on which path.
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "http/sessions/WebController.h"

namespace {

using namespace std::chrono_literals;
using Wt::http::WebController;

// Atomic, because sessions are created and destroyed from several threads in the parallel test.
struct Counters {
  std::atomic<int> created{0}, destroyed{0};
};

// Reacts to fixed bodies: "bad" throws invalid_argument, "crash" throws runtime_error, "close"
// marks the session dead, and any other body returns "{}". The first test shows the controller
// keeping the session after invalid_argument and destroying it after runtime_error.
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
  // The factory sleeps for slowFactory_, then records the new id in lastId_ under idMutex_ and
  // constructs a StubSession, which counts itself in counters_. The defaults are a 60s timeout,
  // 1000 sessions and a 60s grace.
  WebController make(std::chrono::milliseconds timeout = 60s, std::size_t maxSessions = 1000,
                     std::chrono::milliseconds announceGrace = 60s) {
    return WebController(
        [this](const Wt::web::EnvironmentData& env) {
          std::this_thread::sleep_for(slowFactory_);
          std::lock_guard<std::mutex> lock(idMutex_);
          lastId_ = env.sessionId;
          return std::make_unique<StubSession>(counters_);
        },
        timeout, maxSessions, announceGrace);
  }
  // A new session's id, or "" when the bound refused it.
  std::string start(WebController& c) {
    // start reads lastId_ after createSession returns, so the id is only reliable when one thread
    // at a time creates sessions.
    if (!c.createSession({}))
      return "";
    std::lock_guard<std::mutex> lock(idMutex_);
    return lastId_;
  }
  std::mutex idMutex_;
  std::chrono::milliseconds slowFactory_{0};  // widens the window between check and insertion
  Counters counters_;
  std::string lastId_;
};

TEST_F(WebControllerTest, EventsGoToLiveSessionsAndCloseEndsThem) {
  WebController c = make();
  std::string a = start(c), b = start(c);
  EXPECT_NE(a, b);
  EXPECT_EQ(c.handleEvents(a, "{}"), std::optional<std::string>("{}"));
  // An id the controller never issued gets an empty optional, not an exception.
  EXPECT_FALSE(c.handleEvents("0123456789abcdef0123456789abcdef", "{}"));
  EXPECT_THROW(c.handleEvents(a, "bad"), std::invalid_argument);
  EXPECT_TRUE(c.handleEvents(a, "{}"));  // survived the bad request
  // Closing destroys the session before handleEvents returns, so the count is already 1 on the
  // next line.
  c.handleEvents(a, "close");
  EXPECT_EQ(counters_.destroyed, 1);
  EXPECT_FALSE(c.handleEvents(a, "{}"));
  // runtime_error still reaches the caller, but the session is destroyed anyway, which leaves 2
  // destroyed and 0 live.
  EXPECT_THROW(c.handleEvents(b, "crash"), std::runtime_error);
  EXPECT_EQ(counters_.destroyed, 2);
  EXPECT_EQ(c.sessionCount(), 0u);
}

TEST_F(WebControllerTest, PastTheBoundNoSessionIsMadeUntilOneEnds) {
  WebController c = make(60s, 2);
  std::string a = start(c), b = start(c);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_FALSE(c.createSession({}));
  // The bound is checked before the factory is called, so a refused request creates no
  // StubSession.
  EXPECT_EQ(counters_.created, 2) << "the factory ran for a refused session";
  EXPECT_TRUE(c.handleEvents(a, "{}"));
  c.handleEvents(b, "close");
  // Closing b frees exactly one slot: one more start succeeds and the next createSession is
  // refused again.
  EXPECT_FALSE(start(c).empty());
  EXPECT_FALSE(c.createSession({}));
  EXPECT_EQ(c.sessionCount(), 2u);
}

TEST_F(WebControllerTest, ParallelPageLoadsNeverOvershootTheBound) {
  const std::size_t bound = 50;
  WebController c = make(60s, bound);
  // The 1ms delay widens the race. 8 threads × 40 attempts = 320 attempts for 50 slots, so exactly
  // 50 must succeed and the factory must run exactly 50 times.
  slowFactory_ = 1ms;
  std::atomic<std::size_t> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i)
        made += c.createSession({}).has_value();
    });
  for (std::thread& t : threads)
    t.join();
  EXPECT_EQ(made, bound);
  EXPECT_EQ(c.sessionCount(), bound);
  EXPECT_EQ(counters_.created, static_cast<int>(bound));
}

// The clock is passed to expiry, so the deadlines are checked without waiting for them.
TEST_F(WebControllerTest, PagesNeverHeardFromEndAfterTheGraceOthersAfterTheTimeout) {
  using Clock = WebController::Clock;
  // 5ms of slack on each side of every deadline absorbs the time spent between the Clock::now()
  // calls.
  const auto margin = 5ms;
  WebController c = make(10s, 1000, 1s);
  const Clock::time_point started = Clock::now();
  std::string silent = start(c), heard = start(c), badlyHeard = start(c);
  const Clock::time_point created = Clock::now();
  c.handleEvents(heard, "{}");
  EXPECT_THROW(c.handleEvents(badlyHeard, "bad"), std::invalid_argument);
  const Clock::time_point lastEvent = Clock::now();

  // All sessions were created after `started`, so started + 1s - 5ms is before any grace ends and
  // nothing expires.
  c.expireSessions(started + 1s - margin);
  EXPECT_EQ(counters_.destroyed, 0);
  // Only the silent session is past its 1s grace. badlyHeard counts as heard even though its only
  // request threw, so it falls under the 10s timeout like `heard`.
  c.expireSessions(created + 1s + margin);
  EXPECT_EQ(counters_.destroyed, 1);
  EXPECT_FALSE(c.handleEvents(silent, "{}"));
  // No event is older than `started`, so nothing reaches the 10s timeout yet.
  c.expireSessions(started + 10s - margin);
  EXPECT_EQ(counters_.destroyed, 1);
  // 10s after the last event, both remaining sessions expire: 1 + 2 = 3 destroyed.
  c.expireSessions(lastEvent + 10s + margin);
  EXPECT_EQ(counters_.destroyed, 3);
  EXPECT_EQ(c.sessionCount(), 0u);
}

TEST_F(WebControllerTest, ATimeoutShorterThanTheGraceAppliesToEverySession) {
  using Clock = WebController::Clock;
  WebController c = make(1s, 1000, 60s);
  start(c);
  // With a 1s timeout and a 60s grace, a session never heard from still ends at the timeout,
  // whichever limit is shorter.
  c.expireSessions(Clock::now() + 1s + 5ms);
  EXPECT_EQ(counters_.destroyed, 1);
  // Expiry runs often enough for the shorter of the two.
  EXPECT_LE(c.expiryInterval(), 250ms);
  EXPECT_LE(make(600s).expiryInterval(), 15s);
}

TEST_F(WebControllerTest, ExpirySparesRecentSessionsAndShutdownEndsTheRest) {
  WebController c = make(60s);
  std::string a = start(c), b = start(c);
  // Sessions created just now are far from the 60s limits, so this call destroys nothing.
  c.expireSessions();
  EXPECT_EQ(counters_.destroyed, 0);
  EXPECT_TRUE(c.handleEvents(a, "{}"));
  // shutdown destroys every remaining session, and later events for those ids get no reply.
  c.shutdown();
  EXPECT_EQ(counters_.destroyed, 2);
  EXPECT_FALSE(c.handleEvents(b, "{}"));
}

}  // namespace
