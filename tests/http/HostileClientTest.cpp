// What only a connection shows: clients that vanish in the middle of a download, requests that
// try to slip a second request past the first, heads too large to read, and how every refusal
// is framed on the wire.
#include <chrono>
#include <regex>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"

namespace {

using namespace std::chrono_literals;
namespace net = boost::asio;

const std::size_t kBigFileBytes = 5 * 1024 * 1024;

class HostileClientTest : public ::testing::Test {
 protected:
  // Debug lines on: a response cut short by its client is logged at that level, which tells
  // the test that the server has met the closed socket.
  static void SetUpTestSuite() {
    config_ = new ScratchDir;
    server_ = new FakeServer({"--config", config_->writeConfig("<log-config>*</log-config>"),
                              "--test-idle-timeout-ms=2000"});
    server_->docRoot().write("root/big.bin", std::string(kBigFileBytes, 'b'));
  }
  static void TearDownTestSuite() {
    delete server_;
    delete config_;
  }

  static unsigned short port() { return server_->port(); }

  // Sends raw bytes on a new connection and parses all the server sends until it closes.
  static std::vector<Response> exchange(const std::string& raw, std::string& rest) {
    HttpConnection c(port());
    return parseResponses(c.sendRaw(raw), rest);
  }

  // One whole response, nothing after it, and a server that goes on serving.
  static void expectOneResponse(const std::string& what, const std::string& raw, int status) {
    std::string rest;
    std::vector<Response> responses = exchange(raw, rest);
    ASSERT_EQ(responses.size(), 1u) << what;
    EXPECT_EQ(responses[0].result_int(), status) << what;
    EXPECT_EQ(rest, "") << what;
    EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt").body(), "notes") << what;
  }

  static ScratchDir* config_;
  static FakeServer* server_;
};

ScratchDir* HostileClientTest::config_ = nullptr;
FakeServer* HostileClientTest::server_ = nullptr;

enum class Hangup { Close, HalfCloseFirst, Reset };

// Starts the big download, reads a little of it and hangs up. A small receive buffer keeps the
// server from handing the whole file to the kernel before the client goes.
void abortDownload(unsigned short port, Hangup hangup) {
  net::io_context ioc;
  net::ip::tcp::socket socket(ioc);
  socket.open(net::ip::tcp::v4());
  socket.set_option(net::socket_base::receive_buffer_size(8192));
  socket.connect(net::ip::tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  net::write(socket, net::buffer(std::string("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n")));
  if (hangup == Hangup::HalfCloseFirst)
    socket.shutdown(net::socket_base::shutdown_send);
  char some[16384];
  net::read(socket, net::buffer(some));
  if (hangup == Hangup::Reset)
    socket.set_option(net::socket_base::linger(true, 0));
  socket.close();
}

TEST_F(HostileClientTest, AnAbortedDownloadCostsOnlyThatDownload) {
  const std::regex cutShort("\\[debug\\].*response not sent");
  const std::size_t before = server_->process().countStderrLines(cutShort);
  const Hangup hangups[] = {Hangup::HalfCloseFirst, Hangup::Close, Hangup::Reset};
  for (int round = 0; round < 6; ++round) {
    abortDownload(port(), hangups[round % 3]);
    ASSERT_TRUE(server_->process().waitForStderrLines(cutShort, before + round + 1, 10s))
        << "round " << round << ": no sign of the aborted download; exit status "
        << server_->process().waitForExit(0s).value_or(-1);
    EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt").body(), "notes") << round;
  }
  EXPECT_EQ(httpRequest(port(), "GET", "/big.bin").body().size(), kBigFileBytes);
  EXPECT_FALSE(server_->process().waitForExit(0s));
  for (const std::string& line : server_->process().stderrLines())
    EXPECT_EQ(line.find("[error]"), std::string::npos) << line;
}

// What follows a body of unknown length is refused, never run as a request of its own.
TEST_F(HostileClientTest, ABodyWithoutTrustedFramingEndsTheConnection) {
  const std::string smuggled = "GET /notes.txt HTTP/1.1\r\nHost: x\r\n\r\n";
  for (const char* framing : {"Transfer-Encoding: identity\r\n",
                              "Transfer-Encoding: xchunked\r\n",
                              "Transfer-Encoding: chunked, identity\r\n",
                              "Transfer-Encoding: chunked\r\nTransfer-Encoding: identity\r\n",
                              "Transfer-Encoding: identity\r\nContent-Length: 4\r\n",
                              "Content-Length: 4\r\nTransfer-Encoding: chunked\r\n",
                              "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n"}) {
    expectOneResponse(framing,
                      "POST /notes.txt HTTP/1.1\r\nHost: x\r\n" + std::string(framing) +
                          "\r\nabcd" + smuggled,
                      400);
  }
}

TEST_F(HostileClientTest, AChunkedBodyEndsWhereItsLastChunkSays) {
  std::string rest;
  std::vector<Response> responses =
      exchange("POST /notes.txt HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
               "4\r\nabcd\r\n0\r\n\r\n"
               "GET /notes.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
               rest);
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(responses[1].result_int(), 200);
  EXPECT_EQ(responses[1].body(), "notes");
  EXPECT_EQ(rest, "");
}

TEST_F(HostileClientTest, OversizedHeadsAreToldApart) {
  std::string manyFields;
  for (int i = 0; i < 500; ++i)
    manyFields += "X-Field-" + std::to_string(i) + ": value\r\n";
  const std::string longTarget = "/" + std::string(10000, 'a');
  const std::pair<std::string, std::string> cases414[] = {
      {"long target", "GET " + longTarget + " HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"long target, line never ends", "GET " + longTarget},
  };
  for (const auto& [what, raw] : cases414)
    expectOneResponse(what, raw, 414);
  const std::pair<std::string, std::string> cases431[] = {
      {"one long field", "GET / HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(10000, 'y') +
                             "\r\n\r\n"},
      {"many fields", "GET / HTTP/1.1\r\nHost: x\r\n" + manyFields + "\r\n"},
      {"line and fields, each below the limit",
       "GET /" + std::string(5000, 'a') + " HTTP/1.1\r\nHost: x\r\nX-Pad: " +
           std::string(5000, 'y') + "\r\n\r\n"},
  };
  for (const auto& [what, raw] : cases431)
    expectOneResponse(what, raw, 431);
  // The request line may reach the server before the fields, or with them: the same answer.
  HttpConnection split(port());
  net::write(split.socket(), net::buffer(std::string("GET /notes.txt HT")));
  std::string rest;
  std::vector<Response> responses = parseResponses(
      split.sendRaw("TP/1.1\r\nHost: x\r\nX-Pad: " + std::string(10000, 'y') + "\r\n\r\n"), rest);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].result_int(), 431);
  expectOneResponse("head just within the limit",
                    "GET /notes.txt HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(7900, 'y') +
                        "\r\nConnection: close\r\n\r\n",
                    200);
  expectOneResponse("body over the limit",
                    "POST /?wtd=x HTTP/1.1\r\nHost: x\r\nContent-Length: 200000\r\n\r\n", 413);
}

TEST_F(HostileClientTest, HostAndTargetFormsOnTheWire) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"no Host", "GET /notes.txt HTTP/1.1\r\nConnection: close\r\n\r\n", 400},
      {"two Host fields",
       "GET /notes.txt HTTP/1.1\r\nHost: a\r\nHost: a\r\nConnection: close\r\n\r\n", 400},
      {"Host with userinfo",
       "GET /notes.txt HTTP/1.1\r\nHost: u@a\r\nConnection: close\r\n\r\n", 400},
      {"HTTP/1.0 without Host", "GET /notes.txt HTTP/1.0\r\n\r\n", 200},
      {"absolute-form",
       "GET http://a/notes.txt HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 200},
      {"absolute-form, https, port and query",
       "GET https://a:8443/notes.txt?x=1 HTTP/1.1\r\nHost: a:8443\r\nConnection: close\r\n\r\n",
       200},
      {"asterisk-form", "OPTIONS * HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n", 400},
  };
  for (const auto& [what, raw, status] : cases)
    expectOneResponse(what, raw, status);
}

// Whatever the parser or the rules refuse is one response whose length is the bytes sent.
TEST_F(HostileClientTest, EveryRefusalIsOneWholeResponse) {
  const std::pair<const char*, int> cases[] = {
      {"GARBAGE\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\nHost: x\r\n\r\n", 400},
      {"GET / HTTP/1.1 \r\nHost: x\r\n\r\n", 400},
      {"GET /\x7f HTTP/1.1\r\nHost: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHo st: x\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: x\r\nX: a\x01z\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 1, 2\r\n\r\nab", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"POST / HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
      {"POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"GET /../secret.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 400},
  };
  for (const auto& [raw, status] : cases)
    expectOneResponse(raw, raw, status);
}

}  // namespace
