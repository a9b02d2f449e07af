// The server process as a whole: start-up errors, protocol limits, and shutdown.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <thread>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"

namespace {

using namespace std::chrono_literals;

// Keeps only non-empty lines, so the stderr line counts below ignore blank lines; for example
// {"x", "", "y"} becomes {"x", "y"}.
std::vector<std::string> nonEmpty(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (!l.empty())
      out.push_back(l);
  return out;
}

// Runs once per signal, each time with a fresh server. A session is opened first so that its
// "session ended" line shows shutdown ends live sessions. Exit status 0 shows the signal was
// handled, because ServerProcess reports a death by signal as 128 plus the signal number. The 0ms
// searches are enough because waitForExit returns only after both output pipes have closed, so
// every line has already been collected.
TEST(ServerLifecycleTest, SigtermStopsTheServerAndEndsItsSessions) {
  for (int signo : {SIGTERM, SIGINT}) {
    FakeServer server;
    std::string sid = sessionIdOf(loadPage(server.port(), "/"));
    server.process().signal(signo);
    EXPECT_EQ(server.process().waitForExit(), 0);
    EXPECT_TRUE(server.process().waitForLine(
        std::regex("shutdown \\(signal = " + std::to_string(signo) + "\\)"), 0ms));
    EXPECT_TRUE(server.process().waitForLine(std::regex("session ended " + sid), 0ms));
  }
}

// The request asks the application to sleep 500 ms. SIGTERM is sent only after the server logs
// that it holds the request, so the signal arrives while the request is in flight. The reply must
// still be a 200 carrying count 1, and the exit must be clean.
TEST(ServerLifecycleTest, ARequestInFlightIsAnsweredDuringShutdown) {
  FakeServer server;
  std::string sid = sessionIdOf(loadPage(server.port(), "/"));
  HttpConnection c(server.port());
  const std::string body = "{\"sleepMs\":500}";
  std::string reply;
  // sendRaw blocks until the reply arrives, so it runs on its own thread while this thread sends
  // the signal. reply is written only by that thread and read only after join.
  std::thread client([&] {
    reply = c.sendRaw("POST /?wtd=" + sid + " HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  ASSERT_TRUE(server.process().waitForLine(std::regex("holding a request of " + sid), 5000ms));
  server.process().signal(SIGTERM);
  client.join();
  // "HTTP/1.1 200" is exactly 12 characters, so compare(0, 12, ...) checks the status line prefix.
  EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 200"), 0) << reply;
  EXPECT_NE(reply.find("\"count\":1"), std::string::npos) << reply;
  EXPECT_EQ(server.process().waitForExit(), 0);
}

// Each case is a command line that must fail at start-up. Every case must exit with 1 and leave
// exactly one non-empty stderr line, and that line must contain "[fatal]".
TEST(ServerLifecycleTest, StartUpErrorsExitWithOneLineOnStderr) {
  ScratchDir dir;
  dir.write("broken.xml", "<server><application-settings location=\"*\">");
  dir.write("badvalue.xml",
            "<server><application-settings location=\"*\"><session-management><timeout>soon"
            "</timeout></session-management></application-settings></server>");
  const std::string docroot = dir.path().string();
  const std::vector<std::string> base{"--http-address", "127.0.0.1", "--http-port", "0",
                                      "--accesslog", "-"};
  // Appends the working base options after the case's own options. The last four cases skip with()
  // because they must leave out or change the address or port that base would supply.
  auto with = [&](std::vector<std::string> extra) {
    extra.insert(extra.end(), base.begin(), base.end());
    return extra;
  };
  const std::vector<std::vector<std::string>> cases{
      with({"--docroot", docroot, "--no-such-option"}),
      with({"--docroot", docroot, "--threads", "many"}),
      with({}),  // no docroot
      with({"--docroot", docroot + ";/a;/b"}),
      with({"--docroot", docroot + "/missing"}),
      with({"--docroot", docroot, "--config", (dir.path() / "broken.xml").string()}),
      with({"--docroot", docroot, "--config", (dir.path() / "badvalue.xml").string()}),
      with({"--docroot", docroot, "--config", (dir.path() / "absent.xml").string()}),
      with({"--docroot", docroot, "--accesslog", (dir.path() / "no/dir/log").string()}),
      {"--docroot", docroot, "--http-port", "0"},  // no address
      {"--docroot", docroot, "--http-address", "256.1.1.1", "--http-port", "0"},
      {"--docroot", docroot, "--http-address", "127.0.0.1", "--http-port", "99999"},
      {"--docroot", docroot, "--http-address", "127.0.0.1", "--http-port", "http"}};
  for (const auto& args : cases) {
    auto p = runFakeServer(args);
    // PrintToString(args) names the failing case in the assertion message.
    EXPECT_EQ(p->waitForExit(), 1) << ::testing::PrintToString(args);
    std::vector<std::string> err = nonEmpty(p->stderrLines());
    EXPECT_EQ(err.size(), 1u) << ::testing::PrintToString(args) << ::testing::PrintToString(err);
    if (!err.empty()) {
      EXPECT_NE(err[0].find("[fatal]"), std::string::npos) << err[0];
    }
  }
}

// The second server is given the port the first one already listens on, so its bind must fail. Its
// single stderr line is expected to carry the asio error text.
TEST(ServerLifecycleTest, BusyPortExitsWithOne) {
  FakeServer first;
  ScratchDir dir;
  auto second = runFakeServer({"--docroot", dir.path().string(), "--http-address", "127.0.0.1",
                               "--http-port", std::to_string(first.port()), "--accesslog", "-"});
  EXPECT_EQ(second->waitForExit(), 1);
  std::vector<std::string> err = nonEmpty(second->stderrLines());
  ASSERT_EQ(err.size(), 1u);
  EXPECT_NE(err[0].find("Error (asio)"), std::string::npos) << err[0];
}

// --help exits with 1 but still prints the usage to stdout. The stdout lines are joined with
// newlines, and each listed option name must occur somewhere in that text.
TEST(ServerLifecycleTest, HelpPrintsTheUsageAndExitsWithOne) {
  auto p = runFakeServer({"--help"});
  EXPECT_EQ(p->waitForExit(), 1);
  std::string out;
  for (const std::string& l : p->stdoutLines())
    out += l + "\n";
  for (const char* option : {"--docroot", "--http-address", "--http-port", "--config",
                             "--threads", "--approot", "--accesslog", "--deploy-path"})
    EXPECT_NE(out.find(option), std::string::npos) << option;
}

// The log file is read only after the process has exited with 0. One file exists and one is
// missing. The regex captures target, status and size, so the first line must give "/notes.txt",
// 200 and 5, the length of the body "notes", and the second must give 404.
TEST(ServerLifecycleTest, AccessLogHasOneCommonLogFormatLinePerRequest) {
  ScratchDir dir;
  const std::string log = (dir.path() / "access.log").string();
  FakeServer server({"--accesslog", log});
  httpRequest(server.port(), "GET", "/notes.txt");
  httpRequest(server.port(), "GET", "/missing.png", {{"Accept", "image/png"}});
  server.process().signal(SIGTERM);
  ASSERT_EQ(server.process().waitForExit(), 0);
  std::ifstream in(log);
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  // regex_match must cover the whole line; [^\]]+ accepts any timestamp inside the brackets.
  std::regex clf("127\\.0\\.0\\.1 - - \\[[^\\]]+\\] \"GET (\\S+) HTTP/1\\.1\" (\\d{3}) (\\d+)");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(first, m, clf)) << first;
  EXPECT_EQ(m[1], "/notes.txt");
  EXPECT_EQ(m[2], "200");
  EXPECT_EQ(m[3], "5");
  ASSERT_TRUE(std::regex_match(second, m, clf)) << second;
  EXPECT_EQ(m[2], "404");
}

// All tests in this suite share one server. It gets a config with a <max-request-size> of 1 and
// 1000 ms request-deadline and idle-timeout options. The ScratchDir holds the config file handed
// to the server, and TearDownTestSuite deletes the server before that directory.
class ProtocolLimitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config_ = new ScratchDir;
    const std::string config = config_->writeConfig("<max-request-size>1</max-request-size>");
    server_ = new FakeServer({"--config", config, "--test-request-deadline-ms=1000",
                              "--test-idle-timeout-ms=1000"});
  }
  static void TearDownTestSuite() {
    delete server_;
    delete config_;
  }
  static unsigned short port() { return server_->port(); }
  static ScratchDir* config_;
  static FakeServer* server_;
};

ScratchDir* ProtocolLimitsTest::config_ = nullptr;
FakeServer* ProtocolLimitsTest::server_ = nullptr;

// An event body of over 2000 bytes must get 413, and a request with a 10000-byte header sent on a
// raw connection must get 431. The final small event to the same session then shows the session
// survived both refusals.
TEST_F(ProtocolLimitsTest, OversizedRequestsAreRefused) {
  std::string sid = sessionIdOf(loadPage(port(), "/"));
  Response body = postEvents(port(), sid, "{\"pad\":\"" + std::string(2000, 'x') + "\"}");
  EXPECT_EQ(body.result_int(), 413);
  HttpConnection c(port());
  std::string reply = c.sendRaw("GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(10000, 'y') +
                                "\r\n\r\n");
  EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 431"), 0) << reply.substr(0, 40);
  EXPECT_EQ(postEvents(port(), sid, "{}").result_int(), 200);
}

// Each raw request gets a new connection, so one refusal cannot affect the next. The inputs are a
// line that is not a request, a control byte in the target, a CONNECT, an absolute URI with an ftp
// scheme, and a non-numeric Content-Length. All must get 400.
TEST_F(ProtocolLimitsTest, MalformedRequestsGetBadRequest) {
  for (const char* raw :
       {"GARBAGE\r\n\r\n",
        "GET /\x01 HTTP/1.1\r\nHost: x\r\n\r\n",
        "CONNECT evil:443 HTTP/1.1\r\nHost: evil:443\r\nConnection: close\r\n\r\n",
        "GET ftp://evil/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
        "POST /?wtd=x HTTP/1.1\r\nHost: x\r\nContent-Length: zz\r\n\r\n"}) {
    HttpConnection c(port());
    std::string reply = c.sendRaw(raw);
    EXPECT_EQ(reply.compare(0, 12, "HTTP/1.1 400"), 0) << raw << " -> " << reply.substr(0, 40);
  }
}

TEST_F(ProtocolLimitsTest, SlowAndIdleClientsAreCutOff) {
  // idle sends nothing. slow sends a request line and later one header, but never the blank line
  // that ends the headers.
  HttpConnection idle(port());
  HttpConnection slow(port());
  boost::asio::write(slow.socket(), boost::asio::buffer(std::string("GET /notes.txt HTTP/1.1\r\n")));
  // Neither ever completes a request: both reads end when the server closes, within its limits.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(idle.sendRaw(""), "");
  EXPECT_EQ(slow.sendRaw("Host: x\r\n"), "");
  // The two reads run one after the other, and slow's connection is already open while idle's read
  // waits. The 10 s bound leaves room above the 1000 ms limits, and the last request shows the
  // server still answers afterwards.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt").body(), "notes");
}

}  // namespace
