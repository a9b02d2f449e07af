// The protocol's rules for a whole request (Host, body framing), without sockets: each case is
// the header fields as the connection would hand them over.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "http/message/RequestRules.h"

namespace {

using namespace Wt::http;

using Fields = std::vector<std::pair<std::string, std::string>>;

// As the connection builds it: names lower-case, repeated fields counted and joined.
HttpRequest requestWith(int version, const Fields& fields) {
  // Joins repeated fields with ", " and counts them: two transfer-encoding fields chunked and
  // identity become "chunked, identity" with a count of 2, so a repeat shows both in the joined
  // value and in the count.
  HttpRequest request;
  // The method and target stay fixed; only version and fields vary per case.
  request.method = "POST";
  request.target = "/";
  request.version = version;
  for (const auto& [name, value] : fields) {
    ++request.fieldCounts[name];
    std::string& joined = request.headers[name];
    joined += (joined.empty() ? "" : ", ") + value;
  }
  return request;
}

struct Case {
  const char* what;
  // 11 for HTTP/1.1, 10 for HTTP/1.0.
  int version;
  Fields fields;
  int status;  // 0: the request may be routed
  // Whether the refusal must also close the connection.
  bool closes;
};

void expectOutcomes(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::optional<HttpResponse> refusal = checkRequestRules(requestWith(c.version, c.fields));
    if (c.status == 0) {
      // gtest builds the failure message only when the expectation fails, so refusal->status is
      // read only when a refusal exists.
      EXPECT_FALSE(refusal) << c.what << " -> " << refusal->status;
      continue;
    }
    // ASSERT returns from expectOutcomes, so a missing refusal also skips the remaining cases.
    ASSERT_TRUE(refusal) << c.what;
    EXPECT_EQ(refusal->status, c.status) << c.what;
    EXPECT_EQ(refusal->closeConnection, c.closes) << c.what;
  }
}

TEST(RequestRulesTest, HostIsRequiredOnceAndMustBeAHostAndPort) {
  // Host is required once in HTTP/1.1 and optional in HTTP/1.0, but a present value is checked in
  // both and a repeat is refused even when identical. An empty port and an underscore in a name
  // pass; userinfo, a path, a query, spaces, a bad port, an unclosed IPv6 literal and a bad escape
  // give 400 without closing the connection.
  expectOutcomes({
      {"name", 11, {{"host", "example.com"}}, 0, false},
      {"name and port", 11, {{"host", "example.com:8080"}}, 0, false},
      {"IPv4 and port", 11, {{"host", "127.0.0.1:0"}}, 0, false},
      {"IPv6 literal", 11, {{"host", "[::1]:80"}}, 0, false},
      {"empty port", 11, {{"host", "localhost:"}}, 0, false},
      {"HTTP/1.0 without", 10, {}, 0, false},
      {"HTTP/1.1 without", 11, {}, 400, false},
      {"twice, same value", 11, {{"host", "a.example"}, {"host", "a.example"}}, 400, false},
      {"twice in HTTP/1.0", 10, {{"host", "a.example"}, {"host", "b.example"}}, 400, false},
      {"empty", 11, {{"host", ""}}, 400, false},
      {"userinfo", 11, {{"host", "user@example.com"}}, 400, false},
      {"userinfo with password", 11, {{"host", "u:pw@example.com"}}, 400, false},
      {"path", 11, {{"host", "example.com/x"}}, 400, false},
      {"query", 11, {{"host", "example.com?x"}}, 400, false},
      {"space", 11, {{"host", "exa mple.com"}}, 400, false},
      {"port not a number", 11, {{"host", "example.com:80x"}}, 400, false},
      {"port without a host", 11, {{"host", ":8080"}}, 400, false},
      {"two ports", 11, {{"host", "example.com:80:81"}}, 400, false},
      {"underscore in a name", 11, {{"host", "my_host.example:80"}}, 0, false},
      {"unclosed IPv6", 11, {{"host", "[::1:80"}}, 400, false},
      {"a URI", 11, {{"host", "http://example.com"}}, 400, false},
      {"bad percent escape", 11, {{"host", "exa%zzmple"}}, 400, false},
      {"invalid in HTTP/1.0", 10, {{"host", "a b"}}, 400, false},
  });
}

// A body whose end the parser cannot know would let its bytes run as a request of their own.
TEST(RequestRulesTest, OnlyAFinalChunkedFramesABody) {
  // Every case but the last carries a valid Host, so only the framing decides.
  const std::pair<std::string, std::string> host{"host", "example.com"};
  // Only a single chunked, in any case and last, is accepted, and never beside Content-Length or
  // in HTTP/1.0; other framings give 400, an unknown coding before chunked gives 501, and each
  // framing refusal here closes the connection.
  expectOutcomes({
      {"chunked", 11, {host, {"transfer-encoding", "chunked"}}, 0, false},
      {"Chunked", 11, {host, {"transfer-encoding", "Chunked"}}, 0, false},
      {"Content-Length alone", 11, {host, {"content-length", "5"}}, 0, false},
      {"identity", 11, {host, {"transfer-encoding", "identity"}}, 400, true},
      {"xchunked", 11, {host, {"transfer-encoding", "xchunked"}}, 400, true},
      {"chunked, identity", 11, {host, {"transfer-encoding", "chunked, identity"}}, 400, true},
      {"chunked twice", 11, {host, {"transfer-encoding", "chunked, chunked"}}, 400, true},
      {"empty", 11, {host, {"transfer-encoding", ""}}, 400, true},
      {"parameter", 11, {host, {"transfer-encoding", "chunked;x=1"}}, 400, true},
      {"two fields, chunked first",
       11, {host, {"transfer-encoding", "chunked"}, {"transfer-encoding", "identity"}}, 400,
       true},
      {"with Content-Length",
       11, {host, {"transfer-encoding", "chunked"}, {"content-length", "5"}}, 400, true},
      {"identity with Content-Length",
       11, {host, {"transfer-encoding", "identity"}, {"content-length", "5"}}, 400, true},
      {"in HTTP/1.0", 10, {host, {"transfer-encoding", "chunked"}}, 400, true},
      {"unknown coding before chunked",
       11, {host, {"transfer-encoding", "gzip, chunked"}}, 501, true},
      {"two fields ending in chunked",
       11, {host, {"transfer-encoding", "gzip"}, {"transfer-encoding", "chunked"}}, 501, true},
      // The framing is judged first: its refusal must close even when Host is wrong too.
      {"bad framing and no Host", 11, {{"transfer-encoding", "identity"}}, 400, true},
  });
}

}  // namespace
