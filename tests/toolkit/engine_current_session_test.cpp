// Which session running code belongs to: its application, texts, locale, log field and the
// resources its page links, each taken from the session being served and from nowhere else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WLocale>
#include <Wt/WString>

#include "core/ServerLog.h"
#include "web/WebSession.h"

using namespace Wt;

namespace {

// Runs a handler on each click of its button, inside the session's request.
class HookApp : public WApplication {
 public:
  // Reads resourcesUrl() and writes a log line during construction, while the starting session is
  // current, so both reflect that session.
  HookApp(const WEnvironment& env, std::function<void()> onClick)
      : WApplication(env), onClick_(std::move(onClick)) {
    linkedResources = resourcesUrl();
    Wt::log("info") << "built";
    button = new WContainerWidget(root());
    // The button's id is what click() puts in the event message to reach this handler.
    button->clicked().connect(this, &HookApp::click);
  }
  void click() { onClick_(); }

  WContainerWidget* button;
  // What resourcesUrl() returned during construction, kept to compare against the rendered page.
  std::string linkedResources;

 private:
  std::function<void()> onClick_;
};

// Builds a session under "/app/" with its own id and resources URL, then starts it with a factory
// that makes a HookApp. The application exists only once start has run.
std::unique_ptr<web::WebSession> startSession(const std::string& sessionId,
                                              const std::string& resourcesUrl = "resources/",
                                              std::function<void()> onClick = [] {}) {
  web::EnvironmentData data;
  data.sessionId = sessionId;
  data.deploymentPath = "/app/";
  data.resourcesUrl = resourcesUrl;
  auto session = std::make_unique<web::WebSession>(data);
  // onClick is captured by value, so it outlives this function's parameter.
  session->start([onClick](const WEnvironment& env) { return new HookApp(env, onClick); });
  return session;
}

// The cast holds because every session made by startSession builds a HookApp.
HookApp& appOf(web::WebSession& session) {
  return static_cast<HookApp&>(*session.application());
}

// Sends one JSON event naming the button id plus ".click"; the handler then runs inside this
// session's request.
void click(web::WebSession& session) {
  session.handleEvents("{\"events\":[{\"s\":\"" + appOf(session).button->id() + ".click\"}]}");
}

// Sends the server log to a string while the object lives, and restores std::cerr in the
// destructor, so the stream is put back however the test ends.
struct ServerLogCapture {
  ServerLogCapture() { core::serverLogger().setStream(out); }
  ~ServerLogCapture() { core::serverLogger().setStream(std::cerr); }
  std::ostringstream out;
};

}  // namespace

// An empty setting gives the default, a missing trailing slash is added, and other values are used
// as given. All sessions stay alive together so each page is checked while the others exist.
TEST(SessionResources, EachSessionLinksTheResourcesItWasStartedWith) {
  struct Case {
    const char* configured;
    const char* linked;
  };
  const Case cases[] = {{"", "resources/"},
                        {"resources", "resources/"},
                        {"/wt-res/", "/wt-res/"},
                        {"https://cdn.example/wt", "https://cdn.example/wt/"}};
  // All alive at once: no session's setting may leak into another's page.
  std::vector<std::unique_ptr<web::WebSession>> sessions;
  // Each id comes from the current vector size, so sessions are named s0 to s3 in case order.
  for (const Case& c : cases)
    sessions.push_back(startSession("s" + std::to_string(sessions.size()), c.configured));

  for (std::size_t i = 0; i < sessions.size(); ++i) {
    const std::string linked = cases[i].linked;
    const std::string page = sessions[i]->renderPage();
    EXPECT_EQ(appOf(*sessions[i]).linkedResources, linked);
    EXPECT_NE(page.find("<script src=\"" + linked + "wt.js\""), std::string::npos) << page;
    EXPECT_NE(page.find("href=\"" + linked + "themes/"), std::string::npos) << page;
  }
  EXPECT_EQ(WApplication::resourcesUrl(), "resources/");  // outside any session
}

// Lines written during construction and during the click carry the deployment path and session id.
// A line written outside any request shows a dash instead.
TEST(SessionContext, LogEntriesCarryTheSessionServedAndOnlyWhileItIsServed) {
  ServerLogCapture log;
  auto session = startSession("s1", "resources/", [] { Wt::log("info") << "clicked"; });
  session->renderPage();
  click(*session);
  Wt::log("info") << "outside";

  const std::string written = log.out.str();
  EXPECT_NE(written.find("[/app/ s1] [info] \"built\""), std::string::npos) << written;
  EXPECT_NE(written.find("[/app/ s1] [info] \"clicked\""), std::string::npos) << written;
  EXPECT_NE(written.find(" - [info] \"outside\""), std::string::npos) << written;
}

// An application from a test environment is current. Handling another session's click makes that
// session current, with its own locale. Afterwards the outer application and its "en" locale are
// current again.
TEST(SessionContext, ARequestOfAnotherSessionNestsAndGivesBackTheOuterOne) {
  Wt::Test::WTestEnvironment env;
  WApplication outer(env);
  WApplication* seenInside = nullptr;
  std::string localeInside;
  auto session = startSession("inner", "resources/", [&] {
    seenInside = WApplication::instance();
    localeInside = WLocale::currentLocale().name();
  });
  // Set outside any request of that session; the click must still see it.
  appOf(*session).setLocale(WLocale("pl"));
  EXPECT_EQ(WApplication::instance(), &outer);

  click(*session);
  EXPECT_EQ(seenInside, session->application());
  EXPECT_EQ(localeInside, "pl");
  EXPECT_EQ(WApplication::instance(), &outer);
  EXPECT_EQ(WLocale::currentLocale().name(), "en");
}

TEST(SessionContext, AnotherThreadServesNoSession) {
  Wt::Test::WTestEnvironment env;
  WApplication app(env);
  app.setLocale(WLocale("pl"));
  ASSERT_EQ(WApplication::instance(), &app);
  ASSERT_EQ(WLocale::currentLocale().name(), "pl");

  // Starts non-null, like locale starting as "unset", so the later checks prove the thread
  // actually wrote these values.
  WApplication* seen = &app;
  std::string locale = "unset";
  std::string text;
  std::thread other([&] {
    seen = WApplication::instance();
    locale = WLocale::currentLocale().name();
    text = WString::tr("menu.home").toUTF8();
  });
  // Joining before reading makes the thread's writes visible here.
  other.join();
  EXPECT_EQ(seen, nullptr);
  EXPECT_EQ(locale, "");
  EXPECT_EQ(text, "??menu.home??");
}
