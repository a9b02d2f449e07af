// The application started at a path that looks like another site's address: no link on its page
// may leave the site.
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "HttpClient.h"
#include "ServerProcess.h"

namespace {

// The server binary built by this project; SetUp checks that it exists before each test and names
// it in the failure.
const std::string kBrimzo = BRIMZO_BINARY_DIR "/src/brimzo";
const std::string kSourceDir = BRIMZO_SOURCE_DIR;

class OffSiteLinkTest : public ::testing::Test {
 protected:
  // One server serves every test in the suite. The message bundle variable is set before the
  // process is started, and port 0 is passed so that the port actually bound is read back with
  // waitForPort.
  static void SetUpTestSuite() {
    setenv("BRIMZO_MESSAGE_BUNDLE", (kSourceDir + "/messresbundle/Brimzomessages").c_str(), 1);
    brimzo_ = new ServerProcess(kBrimzo, {"--docroot", kSourceDir + "/docroot", "--http-address",
                                          "127.0.0.1", "--http-port", "0", "--accesslog", "-"});
    port_ = brimzo_->waitForPort();
  }
  static void TearDownTestSuite() {
    delete brimzo_;
    brimzo_ = nullptr;
    unsetenv("BRIMZO_MESSAGE_BUNDLE");
  }
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kBrimzo)) << kBrimzo << " is not built";
    // A zero port means no port was reported; the test stops here instead of loading pages from
    // port 0.
    ASSERT_NE(port_, 0);
  }

  static ServerProcess* brimzo_;
  static unsigned short port_;
};

ServerProcess* OffSiteLinkTest::brimzo_ = nullptr;
unsigned short OffSiteLinkTest::port_ = 0;

TEST_F(OffSiteLinkTest, PageStartedAtAHostLikePathLinksOnlyBelowTheSite) {
  struct Case {
    std::string target;
    std::string internalPath;  // the application's path, which its menu extends
  };
  // Each target mixes doubled, tripled or percent-encoded slashes; internalPath is the same path
  // with those runs collapsed to a single slash.
  const std::vector<Case> cases = {
      {"///evil.example/x", "/evil.example/x"},
      {"/%2F%2Fevil.example", "/evil.example"},
      {"//evil.example//x/", "/evil.example/x/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Response page = loadPage(port_, c.target);
    ASSERT_EQ(page.result_int(), 200);
    const std::string& html = page.body();
    // A link starting with two slashes would be protocol-relative, pointing at another host; a
    // slash followed by a backslash is refused as well, since URL parsing in browsers treats that
    // backslash as a slash.
    EXPECT_EQ(html.find("href=\"//"), std::string::npos) << html;
    EXPECT_EQ(html.find("href=\"/\\"), std::string::npos) << html;
    EXPECT_NE(html.find("\"path\":\"" + c.internalPath), std::string::npos) << html;
    // The menu still links, below the collapsed path.
    EXPECT_NE(html.find("href=\"" + c.internalPath.substr(1)), std::string::npos) << html;
  }
}

}  // namespace
