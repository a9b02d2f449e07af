// The test driver: the page commands it hands a test are taken from what the browser gets, and
// its renders keep the state of one session between a page and the updates after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/json.hpp>

#include <Wt/Test/WTestDriver>
#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WMediaPlayer>
#include <Wt/WText>
#include <Wt/WTimer>

using namespace Wt;
using Operation = Wt::Test::WTestDriver::PendingOperation;

namespace {

// Members are built in declaration order: the environment, then the application on it, then the
// driver on the application. Putting the driver first would hand it an application that is not yet
// constructed.
struct TestDriverFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  Wt::Test::WTestDriver driver{app};

  // Each kind written with the fields that have a meaning for it.
  static std::vector<std::string> describe(const std::vector<Operation>& ops) {
    // Each kind is written with only the fields that have a meaning for it, so the expected list
    // can be compared to plain strings.
    std::vector<std::string> result;
    for (const Operation& op : ops) {
      switch (op.kind) {
        case Operation::MediaCommand:
          result.push_back("media " + op.target + " " + op.command);
          break;
        case Operation::TimerChange:
          // A negative intervalMs marks a stopped timer, which is written as "stop" instead of a
          // number.
          result.push_back("timer " + op.target + " " +
                           (op.intervalMs < 0 ? "stop" : std::to_string(op.intervalMs)));
          break;
        case Operation::PathChange: result.push_back("path " + op.target); break;
        case Operation::TitleChange: result.push_back("title"); break;
      }
    }
    return result;
  }

  // Renders the next update and keeps only its "ops" array. at() throws if the key is missing, so
  // a reply without it fails the test instead of comparing as empty.
  boost::json::array update() {
    return boost::json::parse(driver.renderUpdate()).at("ops").as_array();
  }
};

}  // namespace

TEST_F(TestDriverFixture, TakesEachPageCommandOnceInOrder) {
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  auto* ticking = new WTimer(app.root());
  auto* stopped = new WTimer(app.root());
  // The page is rendered before the calls below, so the commands they cause are the ones left
  // pending afterwards.
  driver.renderPage();

  ticking->setInterval(250);
  ticking->start();
  player->play();
  app.setInternalPath("/a");
  app.setTitle("T");
  // Starting and then stopping gives one entry, the stop, as the expected list shows.
  stopped->start();
  stopped->stop();

  // The expected order follows the calls above rather than grouping by kind: timer, media, path,
  // title, then the stopped timer.
  EXPECT_EQ((std::vector<std::string>{"timer " + ticking->id() + " 250",
                                      "media " + player->id() + " play", "path /a", "title",
                                      "timer " + stopped->id() + " stop"}),
            describe(driver.takePendingOperations()));
  // Taking empties the queue, so a second take right after gets nothing.
  EXPECT_TRUE(driver.takePendingOperations().empty());
  EXPECT_EQ(boost::json::array(), update()) << "taken commands are not sent again";
  EXPECT_EQ(ticking, driver.findTimer(ticking->id()));
  EXPECT_EQ(nullptr, driver.findTimer("no-such-timer"));
}

TEST_F(TestDriverFixture, UpdateAfterThePageCarriesOnlyTheChanges) {
  auto* text = new WText("before", app.root());
  const std::string page = driver.renderPage();
  EXPECT_NE(std::string::npos, page.find(">before<")) << page;
  // Nothing has changed since the page, so the update is exactly an empty ops list.
  EXPECT_EQ(R"({"ops":[]})", driver.renderUpdate());

  text->setText("after");
  const boost::json::array ops = update();
  ASSERT_FALSE(ops.empty());
  const boost::json::value textId(text->id());
  // Each op is an array whose second element is the id of the widget it touches. Every op must
  // name the text, so the change sends nothing about other widgets.
  for (const boost::json::value& op : ops) EXPECT_EQ(textId, op.as_array().at(1)) << ops;
  EXPECT_NE(std::string::npos, boost::json::serialize(ops).find("\"after\"")) << ops;
}
