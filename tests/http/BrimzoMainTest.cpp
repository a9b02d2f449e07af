// The application binary as an operator runs it: its exit code after an orderly shutdown and
// when the server cannot start.
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "HttpClient.h"
#include "ServerProcess.h"

namespace {

using namespace std::chrono_literals;

// Resolved at build time from BRIMZO_BINARY_DIR, so the test runs the binary the build just
// produced.
const std::string kBrimzo = BRIMZO_BINARY_DIR "/src/brimzo";
const std::string kSourceDir = BRIMZO_SOURCE_DIR;

class BrimzoMainTest : public ::testing::Test {
 protected:
  // Stops each test before it tries to start a binary that is not there, and points the server at
  // the message bundle in the source tree.
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kBrimzo)) << kBrimzo << " is not built";
    // Absolute paths, so the test does not depend on the directory it is started from.
    setenv("BRIMZO_MESSAGE_BUNDLE", (kSourceDir + "/messresbundle/Brimzomessages").c_str(), 1);
  }
  // Removes the variable again, so later tests in the same process do not inherit it.
  void TearDown() override { unsetenv("BRIMZO_MESSAGE_BUNDLE"); }

  // Port "0" lets the operating system choose a port, which waitForPort then reports. Anything in
  // extra is appended after these defaults.
  static std::vector<std::string> args(const std::string& port,
                                       std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--docroot", kSourceDir + "/docroot", "--http-address",
                               "127.0.0.1", "--http-port", port, "--accesslog", "-"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // The "sid" key may appear with or without quotes. For example, WtBoot={"sid":"abc" gives "abc".
  // A page without the marker gives an empty string.
  static std::string sessionIdOfPage(const std::string& html) {
    std::smatch m;
    return std::regex_search(html, m, std::regex("WtBoot=\\{\"?sid\"?:\"([^\"]+)\"")) ? m[1].str() : "";
  }
};

TEST_F(BrimzoMainTest, ReturnsZeroAfterAnOrderlyShutdown) {
  // Each signal gets a fresh process, so the two shutdowns cannot affect each other.
  for (int signo : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signo);
    ServerProcess brimzo(kBrimzo, args("0"));
    const unsigned short port = brimzo.waitForPort();
    ASSERT_NE(port, 0);

    // A served page with a session id shows the server was up and running before the signal.
    Response page = loadPage(port, "/");
    ASSERT_EQ(page.result_int(), 200);
    EXPECT_NE(page.body().find("<title>Tesmor track browser</title>"), std::string::npos);
    const std::string sid = sessionIdOfPage(page.body());
    ASSERT_FALSE(sid.empty()) << page.body().substr(0, 600);

    brimzo.signal(signo);
    EXPECT_EQ(brimzo.waitForExit(), 0);
    // Exit code 0 must come from the orderly path, not from a crash that happens to return 0.
    EXPECT_TRUE(brimzo.waitForLine(
        std::regex("shutdown \\(signal = " + std::to_string(signo) + "\\)"), 0ms))
        << ::testing::PrintToString(brimzo.stderrLines());
  }
}

TEST_F(BrimzoMainTest, ReturnsOneWhenTheServerCannotStart) {
  // Binding to port 0 makes the operating system hold a free port for as long as the acceptor
  // lives, so the first case finds its port already in use.
  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(
      io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
  const std::string takenPort = std::to_string(taken.local_endpoint().port());

  struct Case {
    std::vector<std::string> args;
    std::string reason;  // in the one fatal line
  };
  const std::vector<Case> cases{
      {args(takenPort), "cannot listen on 127.0.0.1:" + takenPort},
      {args("0", {"--no-such-option"}), "no-such-option"},
      {{"--docroot", kSourceDir + "/no-such-docroot", "--http-address", "127.0.0.1",
        "--http-port", "0"},
       "no-such-docroot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    ServerProcess brimzo(kBrimzo, c.args);
    EXPECT_EQ(brimzo.waitForExit(), 1);
    EXPECT_TRUE(brimzo.waitForLine(std::regex("\\[fatal\\].*" + c.reason), 0ms))
        << ::testing::PrintToString(brimzo.stderrLines());
    // Confirms that each failure happened before the server ever listened.
    EXPECT_FALSE(brimzo.waitForLine(std::regex("listening on"), 0ms));
  }
}

}  // namespace
