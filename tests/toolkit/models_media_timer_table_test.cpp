// The media player, the timer and the layout table: what they tell the browser, what they
// report back, and who deletes what.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/json.hpp>

#include <Wt/Test/WTestEnvironment>
#include <Wt/WAbstractItemDelegate>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WMediaPlayer>
#include <Wt/WStandardItemModel>
#include <Wt/WTable>
#include <Wt/WTableView>
#include <Wt/WTimer>

#include "web/ApplicationImpl.h"
#include "web/EventDispatcher.h"
#include "web/Renderer.h"

using namespace Wt;

namespace {

struct ModelsSessionFixture : ::testing::Test {
  Wt::Test::WTestEnvironment env;
  WApplication app{env};
  web::Renderer renderer{app};

  // The application-level operations queued since the last call, as "kind target arg".
  std::vector<std::string> ops() {
    std::vector<std::string> result;
    for (const web::ApplicationImpl::Op& op : app.impl().takeOps()) {
      if (op.kind == web::ApplicationImpl::Op::Media)
        result.push_back("media " + op.target + " " + op.command);
      if (op.kind == web::ApplicationImpl::Op::Timer)
        result.push_back("timer " + op.target + " " + std::to_string(op.interval));
    }
    return result;
  }
  std::string updateText() { return boost::json::serialize(renderer.renderUpdate()); }
};

}  // namespace

TEST_F(ModelsSessionFixture, PlayerCommandsGoToTheBrowserAndLeaveTheReportedStateAlone) {
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveNothing);

  // These commands only queue ops for the browser. playing() and readyState() change only when the
  // browser reports back.
  player->play();
  player->pause();
  player->stop();
  const std::string id = player->id();
  EXPECT_EQ(ops(), (std::vector<std::string>{"media " + id + " play", "media " + id + " pause",
                                             "media " + id + " stop"}));
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveNothing);

  // A first argument of false reports the player as playing, and 3 maps to HaveFutureData. A later
  // stop() leaves the reported state as it is.
  player->setClientMediaState(false, 3);
  player->stop();
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveFutureData);
  // Ready state 9 is above the top state, so it is clamped to HaveEnoughData.
  player->setClientMediaState(true, 9);  // out of range: clamped
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveEnoughData);
}

TEST_F(ModelsSessionFixture, PlayerSourcesAndTheRenderedElement) {
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  player->addSource(WMediaPlayer::OGA, WLink("a.ogg"));
  player->addSource(WMediaPlayer::MP3, WLink("Lintover.mp3"));
  player->addSource(WMediaPlayer::MP3, WLink("second.mp3"));
  // Passing 0 removes the controls widget, so the rendered element has no controls attribute.
  player->setControlsWidget(0);
  // When several sources share a type, the first one added wins.
  EXPECT_EQ(player->getSource(WMediaPlayer::MP3), WLink("Lintover.mp3"));
  EXPECT_TRUE(player->getSource(WMediaPlayer::WAV).isNull());
  EXPECT_EQ(player->controlsWidget(), nullptr);

  const std::string page = renderer.renderPage("sid", 300);
  // The element's src is the first MP3 source, even though an OGA source was added before it.
  EXPECT_NE(page.find("<audio id=\"" + player->id() + "\" preload=\"auto\" src=\"Lintover.mp3\">"),
            std::string::npos);
  EXPECT_EQ(page.find("controls"), std::string::npos);
  // The ended attribute is rendered only once a handler is connected.
  EXPECT_EQ(page.find("data-wt-ended"), std::string::npos);  // nobody listens yet

  player->clearSources();
  player->addSource(WMediaPlayer::MP3, WLink("2.mp3"));
  int ended = 0;
  player->ended().connect([&] { ++ended; });
  // The update after clearing the sources carries the new src and the ended marker.
  const std::string update = updateText();
  EXPECT_NE(update.find("\"src\":\"2.mp3\""), std::string::npos);
  EXPECT_NE(update.find("\"data-wt-ended\":\"1\""), std::string::npos);

  // The second signal name is unknown and is skipped, so ended fires exactly once.
  const std::string events = "{\"events\":[{\"s\":\"" + player->id() +
                             ".ended\"},{\"s\":\"" + player->id() + ".something else\"}]}";
  web::EventDispatcher(app).dispatch(boost::json::parse(events).as_object());
  EXPECT_EQ(ended, 1);
}

// The browser's report of a player's state reaches it while hidden (the page still plays it);
// the end of a track, like any event the user causes, reaches only a visible player.
TEST_F(ModelsSessionFixture, StateReportsReachAHiddenPlayerButItsEndDoesNot) {
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, app.root());
  int ended = 0;
  player->ended().connect([&] { ++ended; });
  player->hide();
  const std::string id = player->id();

  // The media entry [false,4] is applied even while the player is hidden. The ended event in the
  // same body is dropped.
  web::EventDispatcher(app).dispatch(
      boost::json::parse("{\"media\":{\"" + id + "\":[false,4]},\"events\":[{\"s\":\"" + id +
                         ".ended\"}]}")
          .as_object());
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveEnoughData);
  EXPECT_EQ(ended, 0);

  player->show();
  // Once the player is visible, a state event with arguments [true,1] marks it paused with
  // HaveMetaData, and ended now arrives.
  web::EventDispatcher(app).dispatch(
      boost::json::parse("{\"events\":[{\"s\":\"" + id + ".state\",\"a\":[true,1]},{\"s\":\"" +
                         id + ".ended\"}]}")
          .as_object());
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->readyState(), WMediaPlayer::HaveMetaData);
  EXPECT_EQ(ended, 1);
}

TEST_F(ModelsSessionFixture, TimerStartsRestartsAndStopsInTheBrowser) {
  // The timer has no parent, yet the application finds it by id.
  auto* timer = new WTimer();
  const std::string id = timer->id();
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(app.impl().findTimer(id), timer);

  timer->setInterval(100);
  // Stopping an inactive timer queues nothing.
  timer->stop();  // inactive: nothing to tell
  EXPECT_TRUE(ops().empty());
  timer->start();
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(ops(), (std::vector<std::string>{"timer " + id + " 100"}));
  // Starting an active timer queues its interval again.
  timer->start();  // a new interval
  EXPECT_EQ(ops(), (std::vector<std::string>{"timer " + id + " 100"}));
  timer->stop();
  // The second stop changes nothing, so only one -1 op is queued.
  timer->stop();
  EXPECT_FALSE(timer->isActive());
  EXPECT_EQ(ops(), (std::vector<std::string>{"timer " + id + " -1"}));

  timer->setSingleShot(true);
  timer->start();
  ops();
  bool activeInHandler = true;
  timer->timeout().connect([&] { activeInHandler = timer->isActive(); });
  // A single-shot timer is already inactive when its handler runs, and a -1 op is queued.
  timer->timeout().emit(WMouseEvent());
  EXPECT_FALSE(activeInHandler);
  EXPECT_EQ(ops(), (std::vector<std::string>{"timer " + id + " -1"}));

  timer->start();
  ops();
  // Deleting an active timer queues a -1 op and removes it from the application's lookup.
  delete timer;  // an active timer is stopped in the browser and forgotten
  EXPECT_EQ(ops(), (std::vector<std::string>{"timer " + id + " -1"}));
  EXPECT_EQ(app.impl().findTimer(id), nullptr);
}

// No application exists here, yet start and stop still track the active state.
TEST(ModelsTimer, WorksWithoutASession) {
  WTimer timer;
  timer.setInterval(100);
  timer.start();
  EXPECT_TRUE(timer.isActive());
  timer.stop();
  EXPECT_FALSE(timer.isActive());
}

TEST(ModelsTable, ElementAtGrowsRowsAndColumnsAndRendersThemInOrder) {
  WTable table;
  // Asking for cell (1,2) grows the table to 2 rows and 3 columns.
  WTableCell* cell = table.elementAt(1, 2);
  EXPECT_EQ(table.rowCount(), 2);
  EXPECT_EQ(table.columnCount(), 3);
  EXPECT_EQ(cell->row(), 1);
  EXPECT_EQ(cell->column(), 2);
  EXPECT_EQ(table.elementAt(1, 2), cell);
  EXPECT_EQ(table.elementAt(0, 0)->table(), &table);

  const std::string html = web::Renderer::renderWidget(&table);
  EXPECT_EQ(html.find("<table id=\"" + table.id() + "\"><tbody><tr><td"), 0u);
  // Rows are rendered in order, so a cell in row 0 comes before one in row 1.
  EXPECT_LT(html.find("id=\"" + table.elementAt(0, 2)->id() + "\""),
            html.find("id=\"" + cell->id() + "\""));
  const std::string end = "</td></tr></tbody></table>";
  EXPECT_EQ(html.substr(html.size() - end.size()), end);
}

namespace {

// A delegate that checks, when it is deleted, that the widgets it made are gone already.
struct WatchingDelegate : WAbstractItemDelegate {
  explicit WatchingDelegate(WObject* parent) : WAbstractItemDelegate(parent) {}
  ~WatchingDelegate() override { EXPECT_EQ(alive, 0) << "cell widgets outlived their delegate"; }
  // An existing widget is reused. A new one is counted, and its destroyed signal takes it off the
  // count again.
  WWidget* update(WWidget* widget, const WModelIndex&, WFlags<ViewItemRenderFlag>) override {
    if (widget) return widget;
    auto* cell = new WContainerWidget();
    ++alive;
    cell->destroyed().connect([this] { --alive; });
    return cell;
  }
  int alive = 0;
};

}  // namespace

TEST(ModelsTable, DeletingATableDeletesItsWidgetsBeforeItsObjects) {
  auto* table = new WTable();
  WTableCell* cell = table->elementAt(0, 0);
  auto* view = new WTableView();
  // The model and the delegate are child objects of the table. The player and the view are widgets
  // inside its cell.
  auto* model = new WStandardItemModel(2, 7, table);
  auto* delegate = new WatchingDelegate(table);
  auto* player = new WMediaPlayer(WMediaPlayer::Audio, cell);
  view->setItemDelegateForColumn(6, delegate);
  view->setModel(model);
  cell->addWidget(view);
  // The player was added when it was constructed, and the view was appended after it.
  EXPECT_EQ(cell->widget(0), player);
  EXPECT_EQ(cell->widget(1), view);
  // Two model rows in delegated column 6 give two cell widgets.
  EXPECT_EQ(delegate->alive, 2);
  // The table deletes its widgets before its objects, so the count is zero when the delegate's
  // destructor checks it.
  delete table;  // the delegate's destructor checks the order
}
