// Bounds that reach past a single request: how many connections may be open at once, and how
// long a download waits on a client that has stopped taking its bytes.
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <regex>
#include <thread>
#include <vector>

#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;

const unsigned kBound = 20;

// What a new connection receives, after sending request, until the server closes it. One left
// open fails the test after ten seconds instead of hanging it.
std::string receivedUntilClosed(unsigned short port, const std::string& request) {
  HttpConnection connection(port);
  const int fd = connection.socket().native_handle();
  const timeval limit{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string received;
  char chunk[4096];
  ssize_t n;
  while ((n = ::recv(fd, chunk, sizeof chunk, 0)) > 0)
    received.append(chunk, static_cast<std::size_t>(n));
  EXPECT_TRUE(n == 0 || errno == ECONNRESET) << "not closed: " << std::strerror(errno);
  return received;
}

// The one response a new connection gets before the server closes it.
void expectTurnedAway(const std::string& what, unsigned short port,
                      const std::string& request = "") {
  const std::string received = receivedUntilClosed(port, request);
  std::string rest;
  std::vector<Response> responses = parseResponses(received, rest);
  ASSERT_EQ(responses.size(), 1u) << what << ": " << received;
  EXPECT_EQ(responses[0].result_int(), 503) << what;
  EXPECT_EQ(responses[0]["Connection"], "close") << what;
  EXPECT_FALSE(responses[0]["Retry-After"].empty()) << what;
  EXPECT_EQ(rest, "") << what;
}

// A request on a connection the server may have turned away: the status, or nothing when the
// connection was closed under it.
std::optional<int> statusOf(HttpConnection& connection) {
  try {
    return connection.request("GET", "/notes.txt").result_int();
  } catch (const boost::system::system_error&) {
    return std::nullopt;
  }
}

class ConnectionBoundTest : public ::testing::Test {
 protected:
  unsigned short port() const { return server_.port(); }

  // Connections that send nothing: each holds its place until the idle timeout.
  void openIdle(unsigned count) {
    for (unsigned i = 0; i < count; ++i)
      open_.push_back(std::make_unique<HttpConnection>(port()));
  }

  // A new connection that is served and kept; those the server still turns away while the ones
  // closed by the client are on their way out are tried again.
  bool admitOne() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      auto connection = std::make_unique<HttpConnection>(port());
      if (statusOf(*connection) == 200) {
        open_.push_back(std::move(connection));
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  std::size_t turnAwayNotes() {
    const std::regex note("\\[warning\\].*connections open, the bound");
    std::size_t n = 0;
    for (const std::string& line : server_.process().stderrLines())
      n += std::regex_search(line, note) ? 1 : 0;
    return n;
  }

  FakeServer server_{{"--test-max-connections=" + std::to_string(kBound)}};
  std::vector<std::unique_ptr<HttpConnection>> open_;
};

TEST_F(ConnectionBoundTest, PastTheBoundANewConnectionIsTurnedAwayAndTheOpenOnesGoOn) {
  openIdle(kBound);
  const std::pair<const char*, std::string> clients[] = {
      {"a client that waits for the server", ""},
      {"a client that sends its request at once", "GET /notes.txt HTTP/1.1\r\nHost: x\r\n\r\n"},
  };
  for (int round = 0; round < 3; ++round)
    for (const auto& [what, request] : clients)
      expectTurnedAway(what, port(), request);
  for (const auto& connection : open_)
    EXPECT_EQ(connection->request("GET", "/notes.txt").body(), "notes");
  EXPECT_EQ(turnAwayNotes(), 1u);
}

TEST_F(ConnectionBoundTest, ClosedConnectionsMakeRoomAgain) {
  openIdle(kBound);
  open_.resize(kBound - 5);
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(admitOne()) << "connection " << i << " after five closed";
  // The bound holds again with the newcomers counted, and the count lost none of them.
  expectTurnedAway("one past the bound", port());
  EXPECT_EQ(open_.back()->request("GET", "/notes.txt").body(), "notes");
}

// A process allowed few descriptors keeps its bound within them, rather than failing every
// client once they run out; the soft limit is raised to the hard one first.
TEST(ConnectionBoundFitTest, TheBoundShrinksToTheDescriptorsTheProcessMayOpen) {
  const char* prlimit = "/usr/bin/prlimit";
  if (::access(prlimit, X_OK) != 0)
    GTEST_SKIP() << "needs " << prlimit;
  DocRoot docRoot;
  ServerProcess server(prlimit, {"--nofile=100:300", HTTP_FAKE_SERVER, "--docroot",
                                 (docRoot.path() / "root").string(), "--http-address",
                                 "127.0.0.1", "--http-port", "0", "--accesslog", "-"});
  const unsigned short port = server.waitForPort();
  std::optional<std::string> bound =
      server.waitForLine(std::regex("300 open files allowed: at most (\\d+) connections"), 5s);
  ASSERT_TRUE(bound);
  const unsigned fitting = static_cast<unsigned>(std::stoul(*bound));
  EXPECT_GT(fitting, 50u) << "the soft limit of 100 was not raised";
  std::vector<std::unique_ptr<HttpConnection>> open;
  for (unsigned i = 0; i < fitting; ++i)
    open.push_back(std::make_unique<HttpConnection>(port));
  expectTurnedAway("one past the bound", port);
  EXPECT_EQ(open.back()->request("GET", "/notes.txt").body(), "notes");
}

// The deadline is half a second, the file takes seconds to read: only the pauses count.
class SendDeadlineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    config_ = new ScratchDir;
    server_ = new FakeServer({"--config", config_->writeConfig("<log-config>*</log-config>"),
                              "--test-request-deadline-ms=500"});
    server_->docRoot().write("root/track.bin", track());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete config_;
  }

  // Bytes that tell their place in the file, so a slip in the offsets shows.
  static const std::string& track() {
    static const std::string bytes = [] {
      std::string s(8 * 1024 * 1024, '\0');
      for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<char>(i % 251);
      return s;
    }();
    return bytes;
  }

  // A small receive buffer: the kernels between the two cannot hold the whole file.
  static std::unique_ptr<net::ip::tcp::socket> requestTrack(net::io_context& ioc) {
    auto socket = std::make_unique<net::ip::tcp::socket>(ioc);
    socket->open(net::ip::tcp::v4());
    socket->set_option(net::socket_base::receive_buffer_size(64 * 1024));
    socket->connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
    net::write(*socket, net::buffer(std::string(
                            "GET /track.bin HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")));
    return socket;
  }

  static const std::regex& timedOut() {
    static const std::regex pattern("\\[debug\\].*response not sent: .*timed out");
    return pattern;
  }

  static ScratchDir* config_;
  static FakeServer* server_;
};

ScratchDir* SendDeadlineTest::config_ = nullptr;
FakeServer* SendDeadlineTest::server_ = nullptr;

// About 3 MB/s between pauses of 300 ms: several seconds in all, never half a second without
// taking bytes.
TEST_F(SendDeadlineTest, ASlowButSteadyReaderGetsTheWholeFile) {
  net::io_context ioc;
  auto socket = requestTrack(ioc);
  std::string received;
  std::size_t nextPauseAt = 2 * 1024 * 1024;
  char chunk[32 * 1024];
  for (boost::system::error_code ec; !ec;) {
    received.append(chunk, socket->read_some(net::buffer(chunk), ec));
    std::this_thread::sleep_for(10ms);
    if (received.size() >= nextPauseAt) {
      std::this_thread::sleep_for(300ms);
      nextPauseAt += 2 * 1024 * 1024;
    }
  }
  std::string rest;
  std::vector<Response> responses = parseResponses(received, rest);
  ASSERT_EQ(responses.size(), 1u) << received.size() << " bytes received";
  EXPECT_EQ(responses[0].result_int(), 200);
  EXPECT_TRUE(responses[0].body() == track()) << responses[0].body().size() << " bytes of body";
  EXPECT_EQ(rest, "");
}

TEST_F(SendDeadlineTest, AReaderThatStopsIsClosedAndTheServerGoesOn) {
  const std::size_t before = server_->process().countStderrLines(timedOut());
  net::io_context ioc;
  auto socket = requestTrack(ioc);
  char chunk[64 * 1024];
  std::size_t received = net::read(*socket, net::buffer(chunk));
  ASSERT_TRUE(server_->process().waitForStderrLines(timedOut(), before + 1, 10s))
      << "the server never gave up on the stalled download";
  boost::system::error_code ec;
  while (!ec)
    received += socket->read_some(net::buffer(chunk), ec);
  EXPECT_TRUE(ec == net::error::eof || ec == net::error::connection_reset) << ec.message();
  EXPECT_LT(received, track().size());
  EXPECT_EQ(httpRequest(server_->port(), "GET", "/notes.txt").body(), "notes");
  EXPECT_FALSE(server_->process().waitForExit(0s));
}

}  // namespace
