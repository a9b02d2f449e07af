// A session driven the way the browser drives it: page first, then event requests.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <boost/bind/bind.hpp>
#include <boost/json.hpp>

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WEnvironment>
#include <Wt/WMenu>
#include <Wt/WStackedWidget>

#include "core/ServerLog.h"
#include "web/SessionScope.h"
#include "web/WebSession.h"

using namespace Wt;

namespace {

// CounterApp wires two containers to count(). The second one is hidden at once, so tests can check
// that the dispatcher drops events aimed at hidden widgets. seenPath follows the internal path
// through the internalPathChanged signal.
class CounterApp : public WApplication {
 public:
  explicit CounterApp(const WEnvironment& env) : WApplication(env) {
    setTitle("counter");
    button = new WContainerWidget(root());
    button->clicked().connect(this, &CounterApp::count);
    hidden = new WContainerWidget(root());
    hidden->clicked().connect(this, &CounterApp::count);
    hidden->hide();
    // seenPath starts from the path the environment handed in. After that, pathChanged is the only
    // thing that moves it.
    seenPath = internalPath();
    internalPathChanged().connect(this, &CounterApp::pathChanged);
  }
  void count() {
    ++clicks;
    // The style class holds the click count, so a test can search the JSON reply for "clicked-N"
    // and see that the change reached the browser.
    button->setStyleClass("clicked-" + std::to_string(clicks));
  }
  void pathChanged(std::string path) { seenPath = path; }

  WContainerWidget* button;
  WContainerWidget* hidden;
  int clicks = 0;
  std::string seenPath;
};

WApplication* createCounter(const WEnvironment& env) { return new CounterApp(env); }

// Every test starts from a session whose page is already rendered. This matches a browser that
// loads the page before it posts any events.
struct EngineSessionFixture : ::testing::Test {
  web::EnvironmentData data;
  std::unique_ptr<web::WebSession> session;
  CounterApp* app = nullptr;

  void SetUp() override {
    data.sessionId = "abc";
    data.deploymentPath = "/";
    data.internalPath = "/start";
    session = std::make_unique<web::WebSession>(data);
    session->start(&createCounter);
    // The cast holds because createCounter, the only creator passed to start here, always returns
    // a CounterApp.
    app = static_cast<CounterApp*>(session->application());
    // The page must be rendered before any handleEvents call, as in a real browser. Its HTML is
    // not needed by these tests.
    session->renderPage();
  }
  // The signal name is "<id>.click". For id "b1" the body is {"events":[{"s":"b1.click"}]}. The
  // session's JSON reply is returned.
  std::string click(const std::string& id) {
    return session->handleEvents("{\"events\":[{\"s\":\"" + id + ".click\"}]}");
  }
};

}  // namespace

TEST_F(EngineSessionFixture, ApplicationIsCurrentOnlyWhileTheSessionWorks) {
  // Once SetUp has returned, no application is current, even though the session still holds one.
  EXPECT_EQ(WApplication::instance(), nullptr);
  EXPECT_EQ(app->environment().internalPath(), "/start");
  EXPECT_EQ(app->internalPath(), "/start");
}

TEST_F(EngineSessionFixture, ClickReachesTheHandlerAndTheReplyCarriesTheChange) {
  const std::string reply = click(app->button->id());
  EXPECT_EQ(app->clicks, 1);
  // The click is expected to come back in the reply as the new style class "clicked-1", so the
  // server change made inside the handler is sent to the browser in the same response.
  EXPECT_NE(reply.find("clicked-1"), std::string::npos);
}

TEST_F(EngineSessionFixture, EventsForHiddenOrUnknownWidgetsAreIgnored) {
  // The hidden widget has a handler connected, but its click must not reach count().
  click(app->hidden->id());
  click("no-such-widget");
  EXPECT_EQ(app->clicks, 0);
}

// A browser-facing signal is found by its owner's id and its name from its first connection
// until its owner dies, under the id the owner has now.
TEST_F(EngineSessionFixture, ClickNamesFollowTheWidgetsIdAndEndWithIt) {
  // The old id is saved before the rename, so the test can show that it no longer resolves.
  const std::string oldId = app->button->id();
  WContainerWidget* late = nullptr;
  {
    // The scope makes the application current while widgets are changed from outside an event.
    web::SessionScope scope(*app);  // as the application's own code would do it
    app->button->setId("renamed");
    late = new WContainerWidget(app->root());
  }
  const std::string lateId = late->id();
  click(oldId);
  EXPECT_EQ(app->clicks, 0);
  click("renamed");
  EXPECT_EQ(app->clicks, 1);

  // With no connection yet, the request is still accepted. The reply is an empty op list.
  EXPECT_EQ(click(lateId), "{\"ops\":[]}");  // nobody listens yet: an unknown name, a no-op
  {
    web::SessionScope scope(*app);
    late->clicked().connect(app, &CounterApp::count);
  }
  click(lateId);
  EXPECT_EQ(app->clicks, 2);

  {
    web::SessionScope scope(*app);
    // The deletion happens inside a scope. Afterwards the id is unknown again, so the next click
    // is dropped.
    delete late;
  }
  click(lateId);
  EXPECT_EQ(app->clicks, 2);
}

TEST_F(EngineSessionFixture, BrowserPathChangeEmitsOnceAndIsNotEchoed) {
  // A path event carries the new path in "p". The reply must not contain a "path" op, because the
  // browser already shows that path.
  const std::string reply = session->handleEvents("{\"events\":[{\"t\":\"path\",\"p\":\"/x\"}]}");
  EXPECT_EQ(app->seenPath, "/x");
  EXPECT_EQ(reply.find("\"path\""), std::string::npos);
}

TEST_F(EngineSessionFixture, MalformedRequestsAreRefusedAndTheSessionGoesOn) {
  // Each body breaks the format in its own way: an empty body, an array at the top, events that
  // are not an array, an event with neither "s" nor "t", a bad media entry, and text that is not
  // JSON.
  for (const char* body : {"", "[]", "{\"events\":5}", "{\"events\":[{\"id\":1}]}",
                           "{\"media\":{\"a\":[1]}}", "not json"})
    EXPECT_THROW(session->handleEvents(body), std::invalid_argument) << body;
  // A well-formed click after all the refusals still counts, so the refusals left the session
  // usable.
  click(app->button->id());
  EXPECT_EQ(app->clicks, 1);
}

TEST_F(EngineSessionFixture, NumbersOutsideIntRangeAreRefusedBeforeAnythingIsDispatched) {
  // Each body clicks first: a refused request must not have half happened.
  const std::string click = "{\"s\":\"" + app->button->id() + ".click\"}";
  // These bodies reject numbers beyond int range in both directions, including 2147483648, one
  // past the largest int, and -2147483649, one below the smallest. They also reject a string where
  // a number is expected, and an object in place of the argument array.
  const std::string refused[] = {
      "{\"s\":\"x.viewport\",\"a\":[1e300,10]}",
      "{\"s\":\"x.viewport\",\"a\":[-1e300,10]}",
      "{\"s\":\"x.viewport\",\"a\":[0,2147483648]}",
      "{\"s\":\"x.viewport\",\"a\":[-2147483649,0]}",
      "{\"s\":\"x.viewport\",\"a\":[18446744073709551615,0]}",
      "{\"s\":\"x.viewport\",\"a\":[1e400,0]}",
      "{\"s\":\"x.viewport\",\"a\":[\"5\",0]}",
      "{\"s\":\"x.viewport\",\"a\":{\"height\":0}}",
  };
  for (const std::string& event : refused) {
    const std::string body = "{\"events\":[" + click + "," + event + "]}";
    EXPECT_THROW(session->handleEvents(body), std::invalid_argument) << body;
  }
  // A ready state must be a whole number within int range. 2.5 is fractional, and 4294967296 is 2
  // to the power 32.
  for (const char* readyState : {"1e300", "-1e300", "2.5", "4294967296", "18446744073709551615"}) {
    const std::string body = std::string("{\"media\":{\"m\":[true,") + readyState +
                             "]},\"events\":[" + click + "]}";
    EXPECT_THROW(session->handleEvents(body), std::invalid_argument) << body;
  }
  // A count of zero proves that none of the refused bodies ran the click placed first in it.
  EXPECT_EQ(app->clicks, 0);

  // What browsers do send: fractional scroll offsets on zoomed pages, whole ready states.
  session->handleEvents("{\"media\":{\"m\":[false,4.0]},\"events\":[" + click +
                        ",{\"s\":\"x.viewport\",\"a\":[-0.5,2147483647.9]}]}");
  // The accepted body has fractional viewport numbers that lie within int range and a ready state
  // of 4.0, which counts as whole. Its click is the first one that counts.
  EXPECT_EQ(app->clicks, 1);
}

TEST_F(EngineSessionFixture, CloseEndsTheSession) {
  EXPECT_TRUE(session->alive());
  // A close event is expected to end the session.
  session->handleEvents("{\"events\":[{\"t\":\"close\"}]}");
  EXPECT_FALSE(session->alive());
}

TEST(WebSessionStart, ThrowingCreatorPropagates) {
  web::EnvironmentData data;
  web::WebSession session(data);
  auto creator = [](const WEnvironment&) -> WApplication* { throw std::runtime_error("boom"); };
  // The creator's exception passes through start, and afterwards no application is left current.
  EXPECT_THROW(session.start(creator), std::runtime_error);
  EXPECT_EQ(WApplication::instance(), nullptr);
}

#include <Wt/Test/WTestEnvironment>

TEST(TwoApplications, EachStaysCurrentWhateverOrderTheyAreDeletedIn) {
  Wt::Test::WTestEnvironment env;
  // A new application becomes the current one. After both are made, the later one is current.
  auto first = std::make_unique<WApplication>(env);
  auto second = std::make_unique<WApplication>(env);
  EXPECT_EQ(WApplication::instance(), second.get());
  // Deleting the application that is not current leaves the current one in place.
  first.reset();  // out of the order they were made in
  EXPECT_EQ(WApplication::instance(), second.get());
  EXPECT_EQ(WString::tr("missing").toUTF8(), "??missing??");
  second.reset();
  // Deleting the last application clears the current instance.
  EXPECT_EQ(WApplication::instance(), nullptr);
}

// ---- paths and values from outside ----------------------------------------------------------

namespace {

// Menu links below the path the session started at, as the application builds them.
class MenuApp : public WApplication {
 public:
  explicit MenuApp(const WEnvironment& env) : WApplication(env) {
    // The stacked widget holds each item's content. With internal paths enabled, the items "help"
    // and "about" become links below the start path.
    menu = new WMenu(new WStackedWidget(root()), root());
    menu->setInternalPathEnabled();
    menu->addItem("help", new WContainerWidget());
    menu->addItem("about", new WContainerWidget());
  }
  WMenu* menu;
};

WApplication* createMenuApp(const WEnvironment& env) { return new MenuApp(env); }

struct MenuSession {
  // The session is built and rendered once, and the page HTML is kept for the href checks.
  explicit MenuSession(const std::string& internalPath) {
    web::EnvironmentData data;
    data.sessionId = "menu";
    data.deploymentPath = "/";
    data.internalPath = internalPath;
    session = std::make_unique<web::WebSession>(data);
    session->start(&createMenuApp);
    page = session->renderPage();
  }
  std::string browserPath(const std::string& path) {
    // Serializing with boost::json escapes newlines and quotes, so any path, even one with control
    // bytes, becomes a valid body.
    boost::json::object event{{"t", "path"}, {"p", path}};
    boost::json::object body{{"events", boost::json::array{event}}};
    return session->handleEvents(boost::json::serialize(body));
  }
  WApplication& app() { return *session->application(); }

  std::unique_ptr<web::WebSession> session;
  std::string page;
};

// Everything the server logger writes while it lives.
struct ServerLogCapture {
  // Logger output goes to out for as long as the capture lives, and the destructor puts std::cerr
  // back. A raw newline in a record would show up as an extra entry in lines().
  ServerLogCapture() { core::serverLogger().setStream(out); }
  ~ServerLogCapture() { core::serverLogger().setStream(std::cerr); }
  std::vector<std::string> lines() const {
    std::vector<std::string> result;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }
  std::ostringstream out;
};

}  // namespace

TEST(OffSitePaths, RepeatedSlashesCollapseWhereverAPathComesIn) {
  // Below <base href="/">, href="//evil.example/x/help" would lead to another site.
  for (const char* start : {"///evil.example/x", "//evil.example//x"}) {
    MenuSession s(start);
    EXPECT_EQ(s.app().environment().internalPath(), "/evil.example/x") << start;
    EXPECT_EQ(s.app().internalPath(), "/evil.example/x") << start;
    // No link may start with "//". Menu links are written relative, like "evil.example/x/help",
    // under base "/".
    EXPECT_EQ(s.page.find("href=\"//"), std::string::npos) << s.page;
    EXPECT_NE(s.page.find("href=\"evil.example/x/help\""), std::string::npos) << s.page;
    // The state embedded in the page carries the collapsed path.
    EXPECT_NE(s.page.find("\"path\":\"/evil.example/x\""), std::string::npos) << s.page;

    // Collapsing also applies to paths from browser events and to setInternalPath called by the
    // application.
    s.browserPath("//evil.example//y");
    EXPECT_EQ(s.app().internalPath(), "/evil.example/y");
    s.app().setInternalPath("//elsewhere.example", false);
    EXPECT_EQ(s.app().internalPath(), "/elsewhere.example");
  }
}

TEST(OffSitePaths, BrowserPathChangeToTheSamePathAfterCollapsingIsNoChange) {
  MenuSession s("/evil.example/x");
  int changes = 0;
  s.app().internalPathChanged().connect([&changes](std::string) { ++changes; });
  // "//evil.example///x" collapses to the current path, so internalPathChanged must not fire.
  s.browserPath("//evil.example///x");
  EXPECT_EQ(changes, 0);
}

TEST(LoggedBrowserValues, ANewlineOrAHugePathStaysOnItsOwnLogLine) {
  MenuSession s("/");
  // The capture starts after the session is built, so only the two unknown-path messages are
  // recorded.
  ServerLogCapture log;
  s.browserPath("/nope\n[2024-Jan-01 00:00:00.000000] 1 - [secure] \"forged\"\r\x1b[2J");
  s.browserPath("/" + std::string(100 * 1024, 'a'));

  const std::vector<std::string> lines = log.lines();
  ASSERT_EQ(lines.size(), 2u) << log.out.str().substr(0, 2000);
  // In the logged record the newline and carriage return appear as \n and \r, ESC appears as \x1B,
  // and the inner double quotes are doubled.
  EXPECT_NE(lines[0].find("unknown path: 'nope\\n[2024-Jan-01 00:00:00.000000] 1 - [secure] "
                          "\"\"forged\"\"\\r\\x1B[2J'"),
            std::string::npos)
      << lines[0];
  // The 100 KiB path is cut short: the line stays under 1300 bytes, keeps the first 1000 'a's, and
  // says how many bytes were cut.
  EXPECT_LT(lines[1].size(), 1300u);
  EXPECT_NE(lines[1].find(std::string(1000, 'a') + "…[cut "), std::string::npos);
  EXPECT_NE(lines[1].find(" bytes]'"), std::string::npos) << lines[1];
}
