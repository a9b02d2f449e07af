// The connector's readers of client and operator input, without sockets.
#include <gtest/gtest.h>

#include "TestServer.h"
#include "http/message/HeaderValues.h"
#include "http/message/RequestTarget.h"
#include "http/config/ServerConfig.h"
#include "http/config/ServerOptions.h"

namespace {

using namespace Wt::http;

// The expected language is the one with the highest q, the first listed on a tie (de before
// pl-PL), never the wildcard and never one with q=0. A q above 1, an unreadable q, a tag with
// characters such as angle brackets or a subtag longer than eight characters make the whole result
// empty.
TEST(HeaderValuesTest, PreferredLanguage) {
  const std::pair<const char*, const char*> cases[] = {
      {"nl-BE,nl;q=0.8,en;q=0.5", "nl-BE"},
      {"en;q=0.5,fr", "fr"},
      {"", ""},
      {"de;q=0.7, pl-PL;q=0.7", "de"},
      {"en-US", "en-US"},
      {"*;q=1, es;q=0.2", "es"},
      {"fr;q=0, it;q=0.1", "it"},
      {"fr;q=2", ""},
      {"fr;q=abc", ""},
      {"<script>", ""},
      {"x-toolongsubtag", ""}};
  for (const auto& [header, language] : cases)
    EXPECT_EQ(preferredLanguage(header), language) << header;
}

TEST(HeaderValuesTest, GzipAndHtmlNegotiation) {
  EXPECT_TRUE(acceptsGzip("gzip, deflate, br"));
  EXPECT_TRUE(acceptsGzip("br;q=1.0, GZIP;q=0.5"));
  EXPECT_FALSE(acceptsGzip("gzip;q=0"));
  EXPECT_FALSE(acceptsGzip("identity"));
  EXPECT_FALSE(acceptsGzip(""));
  EXPECT_TRUE(acceptsHtml("text/html,application/xhtml+xml,*/*;q=0.8"));
  EXPECT_FALSE(acceptsHtml("*/*"));
  EXPECT_FALSE(acceptsHtml("image/webp,*/*"));
}

// Percent escapes are decoded exactly once, so %252e yields the literal text %2e rather than a
// dot. An absolute-form target keeps only its path, and one without a path becomes "/". The
// refused list covers dot segments raw or escaped, backslashes, NUL, relative and authority forms,
// other schemes, userinfo and fragments.
TEST(RequestTargetTest, DecodesOnceAndRefusesEscapes) {
  const std::pair<const char*, const char*> accepted[] = {
      {"/", "/"},
      {"/menu_explorer?x=1", "/menu_explorer"},
      {"/a%20b", "/a b"},
      {"/%252e%252e/x", "/%2e%2e/x"},  // decoded once: the rest is a literal name
      {"/a..b/c.", "/a..b/c."},
      {"http://host/play.png", "/play.png"},
      {"https://host:8443/a%20b?x=1", "/a b"},
      {"HTTP://HOST/x", "/x"},
      {"http://host", "/"},
      {"http://host?x=1", "/"}};
  for (const auto& [target, path] : accepted) {
    std::optional<RequestTarget> t = parseRequestTarget(target);
    ASSERT_TRUE(t) << target;
    EXPECT_EQ(t->path, path) << target;
  }
  for (const char* refused :
       {"", "*", "/../x", "/a/..", "/%2e%2e/x", "/..%2fx", "/a%5c..%5cb", "/a\\b", "/%00",
        "/./x", "x/y", "host:80", "ftp://host/x", "http:/x", "http:///x", "http://user@host/x",
        "http://host/../x", "http://host/%2e%2e/x", "http://host/x#top", "mailto:a@b"})
    EXPECT_FALSE(parseRequestTarget(refused)) << refused;
}

TEST(RequestTargetTest, FindsTheSessionParameter) {
  for (const char* target : {"/?a=1&wtd=abc%21&wtd=second",
                             "http://host/?a=1&wtd=abc%21&wtd=second"}) {
    std::optional<RequestTarget> t = parseRequestTarget(target);
    ASSERT_TRUE(t) << target;
    // Only the first wtd value counts, and its %21 is decoded to "!".
    EXPECT_EQ(t->param("wtd"), std::optional<std::string>("abc!")) << target;
    EXPECT_FALSE(t->param("missing")) << target;
  }
}

ServerOptions parse(std::vector<const char*> args) {
  // The program name is put in front as argv[0], so callers list only the options.
  args.insert(args.begin(), "server");
  return parseServerOptions(static_cast<int>(args.size()), args.data());
}

TEST(ServerOptionsTest, DocRootWithAndWithoutStaticPaths) {
  ScratchDir dir;
  const std::string root = dir.path().string();
  ServerOptions plain = parse({"--docroot", root.c_str(), "--http-address", "0.0.0.0"});
  EXPECT_EQ(plain.docRoot, root);
  EXPECT_TRUE(plain.staticPaths.empty());
  EXPECT_EQ(plain.httpPort, "80");
  EXPECT_EQ(plain.deployPath, "/");
  EXPECT_EQ(plain.threads, -1);

  // A docroot of the form root;list splits the list at commas, and a trailing slash on an entry is
  // dropped: /resources/ becomes /resources.
  const std::string listed = root + ";/favicon.ico,/resources/,/style";
  ServerOptions withList = parse({"--docroot", listed.c_str(), "--http-address", "::",
                                  "--deploy-path", "/app", "-t", "3"});
  EXPECT_EQ(withList.staticPaths,
            (std::vector<std::string>{"/favicon.ico", "/resources", "/style"}));
  // The deploy path gets a trailing slash added.
  EXPECT_EQ(withList.deployPath, "/app/");
  EXPECT_EQ(withList.threads, 3);

  // Refused: a second semicolon, an entry without a leading slash, an empty list and an empty
  // root.
  for (std::string bad : {root + ";/a;/b", root + ";a", root + ";", std::string(";/a")})
    EXPECT_THROW(parse({"--docroot", bad.c_str(), "--http-address", "0.0.0.0"}), OptionsError)
        << bad;
  EXPECT_THROW(parse({"--http-address", "0.0.0.0"}), OptionsError);
  EXPECT_THROW(parse({"--docroot", root.c_str()}), OptionsError);
  EXPECT_THROW(parse({"--docroot", root.c_str(), "--http-address", "0.0.0.0",
                      "--deploy-path", "app"}), OptionsError);
}

TEST(ServerOptionsTest, PortIsANumberThatFitsInSixteenBits) {
  ScratchDir dir;
  const std::string root = dir.path().string();
  auto withPort = [&](const char* port) {
    return parse({"--docroot", root.c_str(), "--http-address", "0.0.0.0", "--http-port", port});
  };
  // Accepted ports come back as the same text; refused ones include values above 65535, one beyond
  // 64 bits, signs, surrounding spaces, hex and trailing letters.
  for (const char* port : {"0", "80", "8080", "65535"})
    EXPECT_EQ(withPort(port).httpPort, port);
  for (const char* port : {"65536", "99999", "18446744073709551697", "-1", "+80", " 80", "80 ",
                           "", "http", "80x", "0x50"})
    EXPECT_THROW(withPort(port), OptionsError) << "'" << port << "'";
}

TEST(ServerConfigTest, ReadsTheSettingsItUses) {
  ScratchDir dir;
  dir.write("c.xml",
            "<server>"
            "<application-settings location=\"*\">"
            "  <session-management><timeout>30</timeout></session-management>"
            "  <max-request-size>64</max-request-size>"
            "  <log-file>/tmp/x.log</log-file>"
            "  <properties><property name=\"resourcesURL\">/wt-res/</property></properties>"
            "</application-settings>"
            "<application-settings location=\"/other/app\"><max-request-size>1</max-request-size>"
            "</application-settings>"
            "</server>");
  ServerConfig c = readServerConfig((dir.path() / "c.xml").string(), "/usr/bin/app");
  EXPECT_EQ(c.sessionTimeoutSeconds, 30);
  // max-request-size is read in KiB: 64 becomes 65536 bytes.
  EXPECT_EQ(c.maxRequestSizeBytes, 64u * 1024);
  EXPECT_EQ(c.logFile, "/tmp/x.log");
  EXPECT_EQ(c.property("resourcesURL", ""), "/wt-res/");
  EXPECT_EQ(c.property("favicon", "none"), "none");
  // The block for /other/app applies when the config is read for that path, giving 1 KiB instead
  // of the wildcard's 64.
  EXPECT_EQ(readServerConfig((dir.path() / "c.xml").string(), "/other/app").maxRequestSizeBytes,
            1024u);

  // A default-constructed config holds 600 seconds and 128 KiB.
  ServerConfig defaults;
  EXPECT_EQ(defaults.sessionTimeoutSeconds, 600);
  EXPECT_EQ(defaults.maxRequestSizeBytes, 128u * 1024);
}

}  // namespace
