// Static files through the real server: confinement to the document root, content types,
// conditional requests, ranges, methods and compression.
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "HttpClient.h"
#include "TestServer.h"

namespace {

namespace fs = std::filesystem;
namespace bhttp = boost::beast::http;

// One server is shared by the suite. Tests below write files and links into its document root, and
// those stay in place for the tests that follow.
class StaticFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new FakeServer(); }
  static void TearDownTestSuite() { delete server_; }
  static unsigned short port() { return server_->port(); }
  static FakeServer* server_;
};

FakeServer* StaticFilesTest::server_ = nullptr;

// Asked for as a browser asks for a file, not a page: a miss is a 404 rather than a page load.
Response fetchFile(unsigned short port, const std::string& target) {
  return httpRequest(port, "GET", target, {{"Sec-Fetch-Dest", "image"}});
}

// The targets cover plain, percent-encoded and double-encoded dot segments, encoded slashes,
// backslashes, NUL bytes, directories and a double slash. Each must get 400 or 404, and the body
// must contain neither the secret file's text nor a "root:" line.
TEST_F(StaticFilesTest, TargetsThatTryToLeaveTheRootAreRefused) {
  const char* targets[] = {
      "/../secret.txt",         "/../../../../etc/passwd",   "/%2e%2e/secret.txt",
      "/%2e%2e/%2e%2e/etc/passwd", "/%252e%252e/secret.txt", "/%252e%252e/%252e%252e/etc/passwd",
      "/..%2fsecret.txt",       "/..%2f..%2fetc/passwd",     "/sub/..%2f..%2fsecret.txt",
      "/sub/%2e%2e/%2e%2e/secret.txt", "/a\\..\\secret.txt", "/sub%5c..%5c..%5csecret.txt",
      "/%00",                   "/notes.txt%00.html",        "/escape.txt",
      "/sub/",                  "/sub",                      "//etc/passwd",
      "/./notes.txt%2f..%2f..%2fsecret.txt"};
  for (const char* target : targets) {
    Response r = fetchFile(port(), target);
    EXPECT_TRUE(r.result_int() == 400 || r.result_int() == 404)
        << target << " -> " << r.result_int();
    EXPECT_EQ(r.body().find("secret"), std::string::npos) << target;
    EXPECT_EQ(r.body().find("root:"), std::string::npos) << target;
  }
}

// Unknown extensions fall back to application/octet-stream, and the query string does not affect
// the type. Every response must advertise byte ranges.
TEST_F(StaticFilesTest, ContentTypeFollowsTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/page.html", "text/html; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/app.js", "application/javascript; charset=utf-8"},
      {"/data.json", "application/json"},
      {"/notes.txt", "text/plain; charset=utf-8"},
      {"/logo.png", "image/png"},
      {"/song.mp3", "audio/mpeg"},
      {"/blob.xyz", "application/octet-stream"},
      {"/sub/inner.txt?v=3", "text/plain; charset=utf-8"}};
  for (const auto& [target, type] : cases) {
    Response r = httpRequest(port(), "GET", target);
    EXPECT_EQ(r.result_int(), 200) << target;
    EXPECT_EQ(r[boost::beast::http::field::content_type], type) << target;
    EXPECT_EQ(r[boost::beast::http::field::accept_ranges], "bytes") << target;
  }
  EXPECT_EQ(httpRequest(port(), "GET", "/song.mp3").body(), server_->docRoot().song());
}

// The ETag and Last-Modified from the first response are sent back. A matching tag, alone or in a
// list, and an equal date each give 304 with an empty body and the same ETag. A foreign tag or the
// epoch date gives the full 200.
TEST_F(StaticFilesTest, ValidatorsAnswerNotModified) {
  Response first = httpRequest(port(), "GET", "/notes.txt");
  std::string etag(first[boost::beast::http::field::etag]);
  std::string lastModified(first[boost::beast::http::field::last_modified]);
  ASSERT_FALSE(etag.empty());
  ASSERT_FALSE(lastModified.empty());

  Response byEtag = httpRequest(port(), "GET", "/notes.txt", {{"If-None-Match", etag}});
  EXPECT_EQ(byEtag.result_int(), 304);
  EXPECT_TRUE(byEtag.body().empty());
  EXPECT_EQ(byEtag[boost::beast::http::field::etag], etag);
  EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt", {{"If-None-Match", "\"other\", " + etag}})
                .result_int(), 304);
  EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt", {{"If-Modified-Since", lastModified}})
                .result_int(), 304);

  Response stale = httpRequest(port(), "GET", "/notes.txt", {{"If-None-Match", "\"other\""}});
  EXPECT_EQ(stale.result_int(), 200);
  EXPECT_EQ(stale.body(), "notes");
  EXPECT_EQ(httpRequest(port(), "GET", "/notes.txt",
                        {{"If-Modified-Since", "Thu, 01 Jan 1970 00:00:00 GMT"}}).result_int(),
            200);
}

TEST_F(StaticFilesTest, RangesAnswerPartialContent) {
  const std::string song = server_->docRoot().song();
  struct Case {
    const char* range;
    int status;
    std::string body;
    const char* contentRange;
  } cases[] = {
      {"bytes=0-9", 206, song.substr(0, 10), "bytes 0-9/1000"},
      {"bytes=990-", 206, song.substr(990), "bytes 990-999/1000"},
      {"bytes=-5", 206, song.substr(995), "bytes 995-999/1000"},
      {"bytes=995-5000", 206, song.substr(995), "bytes 995-999/1000"},
      {"bytes=1000-", 416, "", "bytes */1000"},
      {"bytes=5000-6000", 416, "", "bytes */1000"},
      {"bytes=0-0", 206, song.substr(0, 1), "bytes 0-0/1000"},
      {"bytes=-0", 416, "", "bytes */1000"},
      {"bytes=abc", 200, song, ""},
      {"lines=1-2", 200, song, ""},
      // An inverted range is no valid range: the whole file, and not one byte more.
      {"bytes=5-3", 200, song, ""},
      {"bytes=800-1", 200, song, ""},
      {"bytes=0-1,5-6", 200, song, ""}};
  for (const Case& c : cases) {
    Response r = httpRequest(port(), "GET", "/song.mp3", {{"Range", c.range}});
    EXPECT_EQ(r.result_int(), c.status) << c.range;
    EXPECT_EQ(r.body(), c.body) << c.range;
    EXPECT_EQ(r[bhttp::field::content_length], std::to_string(r.body().size())) << c.range;
    EXPECT_EQ(r[boost::beast::http::field::content_range], c.contentRange) << c.range;
  }
}

// A download resumed after the file changed must start over, not splice two versions.
TEST_F(StaticFilesTest, IfRangeWithAnotherVersionGetsTheWholeFile) {
  const std::string song = server_->docRoot().song();
  // If-Range with the current ETag honours the range and returns bytes 10 to 19. A different tag
  // gives the whole file as 200 without Content-Range.
  const std::string etag(httpRequest(port(), "HEAD", "/song.mp3")[bhttp::field::etag]);
  Response current =
      httpRequest(port(), "GET", "/song.mp3", {{"Range", "bytes=10-19"}, {"If-Range", etag}});
  EXPECT_EQ(current.result_int(), 206);
  EXPECT_EQ(current.body(), song.substr(10, 10));
  Response stale = httpRequest(port(), "GET", "/song.mp3",
                               {{"Range", "bytes=10-19"}, {"If-Range", "\"1-2\""}});
  EXPECT_EQ(stale.result_int(), 200);
  EXPECT_EQ(stale.body(), song);
  EXPECT_EQ(stale[bhttp::field::content_range], "");
}

// HEAD reports the GET's Content-Length of 1000 and type, but sends no body.
TEST_F(StaticFilesTest, HeadHasTheHeadersOfGetWithoutTheBody) {
  Response r = httpRequest(port(), "HEAD", "/song.mp3");
  EXPECT_EQ(r.result_int(), 200);
  EXPECT_EQ(r[boost::beast::http::field::content_length], "1000");
  EXPECT_EQ(r[boost::beast::http::field::content_type], "audio/mpeg");
  EXPECT_TRUE(r.body().empty());
}

// Each refused method must get 405 with Allow listing GET and HEAD.
TEST_F(StaticFilesTest, OnlyGetAndHeadAreAllowed) {
  for (const char* method : {"POST", "PUT", "DELETE"}) {
    Response r = httpRequest(port(), method, "/notes.txt", {}, "x");
    EXPECT_EQ(r.result_int(), 405) << method;
    EXPECT_EQ(r[boost::beast::http::field::allow], "GET, HEAD");
  }
}

// Both rounds must be gzip-encoded, smaller than the css and decode back to it exactly. gzip;q=0
// refuses gzip and gets plain bytes, and the mp3 is never compressed even when gzip is accepted.
TEST_F(StaticFilesTest, TextIsGzippedWhenTheClientAcceptsIt) {
  const std::string css = server_->docRoot().css();
  for (int round = 0; round < 2; ++round) {  // the second comes from the cache
    Response r = httpRequest(port(), "GET", "/style.css", {{"Accept-Encoding", "gzip, deflate"}});
    EXPECT_EQ(r[boost::beast::http::field::content_encoding], "gzip");
    EXPECT_EQ(r[boost::beast::http::field::vary], "Accept-Encoding");
    EXPECT_LT(r.body().size(), css.size());
    EXPECT_EQ(gunzip(r.body()), css);
  }
  Response plain = httpRequest(port(), "GET", "/style.css", {{"Accept-Encoding", "gzip;q=0"}});
  EXPECT_EQ(plain[boost::beast::http::field::content_encoding], "");
  EXPECT_EQ(plain.body(), css);
  Response image = httpRequest(port(), "GET", "/song.mp3", {{"Accept-Encoding", "gzip"}});
  EXPECT_EQ(image[boost::beast::http::field::content_encoding], "");
}

// Three requests on one connection must each get the full body.
TEST_F(StaticFilesTest, KeepAliveServesSeveralRequestsOnOneConnection) {
  HttpConnection c(port());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(c.request("GET", "/notes.txt").body(), "notes");
}

// Files too big to keep in memory go out from the open file with sendfile(2): whole, by range,
// and on a connection that carries on afterwards.
TEST_F(StaticFilesTest, LargeFilesAreSentWholeAndByRange) {
  // 300000 bytes following (i*7)%251, so each byte depends on its offset and a shifted or
  // truncated body cannot match. The file is written into the root while the server runs.
  std::string big;
  for (int i = 0; i < 300000; ++i)
    big += static_cast<char>((i * 7) % 251);
  server_->docRoot().write("root/big.mp3", big);

  HttpConnection c(port());
  Response whole = c.request("GET", "/big.mp3");
  EXPECT_EQ(whole.result_int(), 200);
  EXPECT_EQ(whole.body().size(), big.size());
  // == inside EXPECT_TRUE keeps a failure from printing two 300000-byte strings.
  EXPECT_TRUE(whole.body() == big);
  // 200000-200099 is 100 bytes. The HEAD and the final small GET on the same connection show each
  // response ended exactly where its length said.
  Response part = c.request("GET", "/big.mp3", {{"Range", "bytes=200000-200099"}});
  EXPECT_EQ(part.result_int(), 206);
  EXPECT_EQ(part.body(), big.substr(200000, 100));
  EXPECT_EQ(part[bhttp::field::content_range], "bytes 200000-200099/300000");
  Response head = c.request("HEAD", "/big.mp3");
  EXPECT_EQ(head[bhttp::field::content_length], "300000");
  EXPECT_TRUE(head.body().empty());
  EXPECT_EQ(c.request("GET", "/notes.txt").body(), "notes");
}

// Small files and gzip bodies are kept in memory; a change on disk, even in place and of the
// same size, must still reach the client.
TEST_F(StaticFilesTest, AFileChangedOnDiskIsServedFresh) {
  // The versions are 300 'a', then 400 'b', then 400 'c'. The last has the same size as the
  // previous one, so only content and modification time change between them. Each version's time
  // is set to start plus i seconds, which keeps all three distinct.
  const DocRoot& root = server_->docRoot();
  const fs::path file = root.path() / "root" / "fresh.css";
  auto fetch = [this](const Headers& headers) {
    return httpRequest(port(), "GET", "/fresh.css", headers);
  };
  const std::string versions[] = {std::string(300, 'a'), std::string(400, 'b'),
                                  std::string(400, 'c')};
  const auto start = fs::file_time_type::clock::now();
  std::string previousEtag;
  for (int i = 0; i < 3; ++i) {
    root.write("root/fresh.css", versions[i]);
    // Timestamps may be coarser than two writes apart: make each change visible to stat().
    fs::last_write_time(file, start + std::chrono::seconds(i));
    // Plain and gzip responses are fetched twice per version. Each must carry the new content, and
    // the plain ETag must differ from the previous version's.
    for (int round = 0; round < 2; ++round) {  // the second from memory
      Response plain = fetch({});
      EXPECT_EQ(plain.body(), versions[i]);
      EXPECT_NE(std::string(plain[bhttp::field::etag]), previousEtag);
      EXPECT_EQ(gunzip(fetch({{"Accept-Encoding", "gzip"}}).body()), versions[i]);
    }
    previousEtag = std::string(fetch({})[bhttp::field::etag]);
  }
}

// A relative link and an absolute link that stay inside the root are followed. A directory link to
// the root's parent gives 404 for secret.txt.
TEST_F(StaticFilesTest, LinksAreFollowedOnlyWhileTheyStayInside) {
  const fs::path outside = server_->docRoot().path();
  const fs::path root = outside / "root";
  fs::create_symlink("sub/inner.txt", root / "relative.txt");
  fs::create_symlink(root / "notes.txt", root / "absolute.txt");
  fs::create_directory_symlink(outside, root / "up");
  EXPECT_EQ(httpRequest(port(), "GET", "/relative.txt").body(), "inner");
  EXPECT_EQ(httpRequest(port(), "GET", "/absolute.txt").body(), "notes");
  EXPECT_EQ(fetchFile(port(), "/up/secret.txt").result_int(), 404);

  // Swapped after they were served (and their files kept in memory) to lead outside.
  fs::remove(root / "relative.txt");
  // Both links are replaced after their targets were served and kept in memory, this time pointing
  // outside the root. Each must now get 404 with none of the secret text.
  fs::create_symlink("../secret.txt", root / "relative.txt");
  fs::remove(root / "absolute.txt");
  fs::create_symlink(outside / "secret.txt", root / "absolute.txt");
  for (const char* target : {"/relative.txt", "/absolute.txt"}) {
    Response r = fetchFile(port(), target);
    EXPECT_EQ(r.result_int(), 404) << target;
    EXPECT_EQ(r.body().find("secret"), std::string::npos) << target;
  }
}

}  // namespace
