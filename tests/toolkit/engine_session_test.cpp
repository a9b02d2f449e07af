// A session driven the way the browser drives it: page first, then event requests.
#include <gtest/gtest.h>

#include <stdexcept>

#include <boost/bind/bind.hpp>

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WEnvironment>

#include "web/WebSession.h"

using namespace Wt;

namespace {

class CounterApp : public WApplication {
 public:
  explicit CounterApp(const WEnvironment& env) : WApplication(env) {
    setTitle("counter");
    button = new WContainerWidget(root());
    button->clicked().connect(this, &CounterApp::count);
    hidden = new WContainerWidget(root());
    hidden->clicked().connect(this, &CounterApp::count);
    hidden->hide();
    seenPath = internalPath();
    internalPathChanged().connect(this, &CounterApp::pathChanged);
  }
  void count() {
    ++clicks;
    button->setStyleClass("clicked-" + std::to_string(clicks));
  }
  void pathChanged(std::string path) { seenPath = path; }

  WContainerWidget* button;
  WContainerWidget* hidden;
  int clicks = 0;
  std::string seenPath;
};

WApplication* createCounter(const WEnvironment& env) { return new CounterApp(env); }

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
    app = static_cast<CounterApp*>(session->application());
    session->renderPage();
  }
  std::string click(const std::string& id) {
    return session->handleEvents("{\"events\":[{\"t\":\"click\",\"id\":\"" + id + "\"}]}");
  }
};

}  // namespace

TEST_F(EngineSessionFixture, ApplicationIsCurrentOnlyWhileTheSessionWorks) {
  EXPECT_EQ(WApplication::instance(), nullptr);
  EXPECT_EQ(app->environment().internalPath(), "/start");
  EXPECT_EQ(app->internalPath(), "/start");
}

TEST_F(EngineSessionFixture, ClickReachesTheHandlerAndTheReplyCarriesTheChange) {
  const std::string reply = click(app->button->id());
  EXPECT_EQ(app->clicks, 1);
  EXPECT_NE(reply.find("clicked-1"), std::string::npos);
}

TEST_F(EngineSessionFixture, EventsForHiddenOrUnknownWidgetsAreIgnored) {
  click(app->hidden->id());
  click("no-such-widget");
  EXPECT_EQ(app->clicks, 0);
}

TEST_F(EngineSessionFixture, BrowserPathChangeEmitsOnceAndIsNotEchoed) {
  const std::string reply = session->handleEvents("{\"events\":[{\"t\":\"path\",\"p\":\"/x\"}]}");
  EXPECT_EQ(app->seenPath, "/x");
  EXPECT_EQ(reply.find("\"path\""), std::string::npos);
}

TEST_F(EngineSessionFixture, MalformedRequestsAreRefusedAndTheSessionGoesOn) {
  for (const char* body : {"", "[]", "{\"events\":5}", "{\"events\":[{\"id\":1}]}",
                           "{\"media\":{\"a\":[1]}}", "not json"})
    EXPECT_THROW(session->handleEvents(body), std::invalid_argument) << body;
  click(app->button->id());
  EXPECT_EQ(app->clicks, 1);
}

TEST_F(EngineSessionFixture, CloseEndsTheSession) {
  EXPECT_TRUE(session->alive());
  session->handleEvents("{\"events\":[{\"t\":\"close\"}]}");
  EXPECT_FALSE(session->alive());
}

TEST(WebSessionStart, ThrowingCreatorPropagates) {
  web::EnvironmentData data;
  web::WebSession session(data);
  auto creator = [](const WEnvironment&) -> WApplication* { throw std::runtime_error("boom"); };
  EXPECT_THROW(session.start(creator), std::runtime_error);
  EXPECT_EQ(WApplication::instance(), nullptr);
}

#include <Wt/Test/WTestEnvironment>

TEST(TwoApplications, EachStaysCurrentWhateverOrderTheyAreDeletedIn) {
  Wt::Test::WTestEnvironment env;
  auto first = std::make_unique<WApplication>(env);
  auto second = std::make_unique<WApplication>(env);
  EXPECT_EQ(WApplication::instance(), second.get());
  first.reset();  // out of the order they were made in
  EXPECT_EQ(WApplication::instance(), second.get());
  EXPECT_EQ(WString::tr("missing").toUTF8(), "??missing??");
  second.reset();
  EXPECT_EQ(WApplication::instance(), nullptr);
}
