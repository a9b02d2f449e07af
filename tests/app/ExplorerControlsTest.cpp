// The explorer view and the track table it is given: model, view settings, player, cell order,
// and the order in which a table's parts go.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <Wt/Test/WTestDriver>
#include <Wt/WMediaPlayer>
#include <Wt/WStandardItemModel>
#include <Wt/WTableCell>
#include <Wt/WTableView>

#include "explorer/TesmorImage.h"
#include "explorer/TesmorItemDelegate.h"

#include "AppTestSupport.h"

namespace apptest {
namespace {

using Tesmor::Zuv::Qorv::TesmorImage;
using Tesmor::Zuv::Qorv::TesmorItemDelegate;

// The explorer entry shown once, so its track table exists.
class TrackTable : public testing::Test {
 protected:
  // Selecting entry 0 builds the table. The assertions then fix the layout that every test relies
  // on: one cell holding the player as widget 0 and the table view as widget 1, over a standard
  // item model.
  void SetUp() override
  {
    session_.select(0);
    table_ = session_.table();
    ASSERT_NE(nullptr, table_);
    ASSERT_EQ(1, table_->rowCount());
    ASSERT_EQ(1, table_->columnCount());
    cell_ = table_->elementAt(0, 0);
    ASSERT_EQ(2, cell_->count());
    player_ = dynamic_cast<Wt::WMediaPlayer*>(cell_->widget(0));
    view_ = dynamic_cast<Wt::WTableView*>(cell_->widget(1));
    ASSERT_NE(nullptr, player_);
    ASSERT_NE(nullptr, view_);
    model_ = dynamic_cast<Wt::WStandardItemModel*>(view_->model());
    ASSERT_NE(nullptr, model_);
  }

  // The Play-cell containers the view holds, in document order.
  std::vector<Wt::WContainerWidget*> playCells()
  {
    std::vector<Wt::WContainerWidget*> cells;
    // std::function lets the lambda call itself. The walk visits a parent before its children, so
    // containers named "o" are collected in document order.
    std::function<void(Wt::WWidget*)> walk = [&](Wt::WWidget* w) {
      Wt::WContainerWidget* c = dynamic_cast<Wt::WContainerWidget*>(w);
      if (c && c->objectName() == "o")
        cells.push_back(c);
      for (Wt::WWidget* child : w->childWidgets())
        walk(child);
    };
    walk(view_);
    return cells;
  }

  BrimzoSession session_;
  Wt::WTable* table_ = nullptr;
  Wt::WTableCell* cell_ = nullptr;
  Wt::WMediaPlayer* player_ = nullptr;
  Wt::WTableView* view_ = nullptr;
  Wt::WStandardItemModel* model_ = nullptr;
};

std::string displayText(const boost::any& data)
{
  // Empty data gives "", so absent values can be compared with string literals; any other value
  // must hold a WString, or any_cast throws.
  return data.empty() ? std::string() : boost::any_cast<Wt::WString>(data).toUTF8();
}

TEST_F(TrackTable, ModelHoldsTheTwoDemonstrationRows)
{
  ASSERT_EQ(7, model_->columnCount());
  ASSERT_EQ(2, model_->rowCount());
  const char* const titles[] = {"Artist", "Title", "Genre", "Album", "Year", "Track", "Play"};
  const char* const rows[2][6] = {
      {"Artist 0", "Title 0", "Genre 0", "Album 0", "Year 0", "Track 0"},
      {"Artist 1", "Title 1", "Genre 1", "Album 1", "Year 1", "Track 1"}};
  const char* const links[] = {"1.mp3", "2.mp3"};

  for (int column = 0; column < 7; ++column)
    EXPECT_EQ(titles[column],
              displayText(model_->headerData(column, Wt::Horizontal, Wt::DisplayRole)));
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 7; ++column) {
      const Wt::WModelIndex index = model_->index(row, column);
      // Every cell, the Play column included, carries only ItemIsSelectable, so no cell is
      // editable.
      EXPECT_EQ(Wt::WFlags<Wt::ItemFlag>(Wt::ItemIsSelectable), model_->flags(index))
          << row << "," << column;
      // The first six columns hold text and no link. Column 6 is the reverse: no display text, and
      // a link to 1.mp3 or 2.mp3 depending on the row.
      if (column < 6) {
        EXPECT_EQ(rows[row][column], displayText(index.data(Wt::DisplayRole)));
        EXPECT_TRUE(index.data(Wt::LinkRole).empty());
      }
    }
    const Wt::WModelIndex play = model_->index(row, 6);
    EXPECT_TRUE(play.data(Wt::DisplayRole).empty());
    EXPECT_EQ(links[row], boost::any_cast<Wt::WLink>(play.data(Wt::LinkRole)).url());
  }
}

TEST_F(TrackTable, ViewAndTableGeometry)
{
  // A fixed width of 1380 px with auto left and right margins centres the table horizontally.
  EXPECT_EQ(Wt::WLength(1380, Wt::WLength::Pixel), table_->width());
  EXPECT_TRUE(table_->margin(Wt::Left).isAuto());
  EXPECT_TRUE(table_->margin(Wt::Right).isAuto());

  EXPECT_EQ(Wt::WLength(22, Wt::WLength::Pixel), view_->rowHeight());
  for (int column = 0; column < 7; ++column) {
    // All seven columns are 120 px wide and cannot be sorted.
    EXPECT_EQ(Wt::WLength(120, Wt::WLength::Pixel), view_->columnWidth(column)) << column;
    EXPECT_FALSE(view_->isSortingEnabled(column)) << column;
  }
  EXPECT_EQ(Wt::WLength(1380, Wt::WLength::Pixel), view_->width());
  EXPECT_EQ(Wt::WLength(580, Wt::WLength::Pixel), view_->height());

  const std::string html = Wt::Test::WTestDriver::renderWidget(view_);
  // Only the view's opening tag is searched, so user-select:text must be set on the view itself
  // and not on an inner element.
  const std::string openingTag = html.substr(0, html.find('>'));
  EXPECT_NE(std::string::npos, openingTag.find("user-select:text")) << openingTag;
}

TEST_F(TrackTable, PlayerComesFirstAndDrivesThePlayColumn)
{
  EXPECT_EQ(Wt::WMediaPlayer::Audio, player_->mediaType());
  EXPECT_EQ("Lintover.mp3", player_->getSource(Wt::WMediaPlayer::MP3).url());
  EXPECT_EQ(nullptr, player_->controlsWidget());

  TesmorItemDelegate* delegate =
      dynamic_cast<TesmorItemDelegate*>(view_->itemDelegateForColumn(6));
  // Only column 6 gets the custom delegate. Both the delegate and the model are children of the
  // table, so they are deleted together with it.
  ASSERT_NE(nullptr, delegate);
  EXPECT_EQ(table_, delegate->parent());
  EXPECT_EQ(table_, static_cast<Wt::WObject*>(model_)->parent());
  for (int column = 0; column < 6; ++column)
    EXPECT_EQ(nullptr, dynamic_cast<TesmorItemDelegate*>(view_->itemDelegate(column)));
}

TEST_F(TrackTable, ShownPlayCellsAreWiredToThePlayer)
{
  const std::vector<Wt::WContainerWidget*> cells = playCells();
  // The model's two rows give two Play cells, each holding two widgets, the first being a
  // TesmorImage icon.
  ASSERT_EQ(2u, cells.size());
  for (Wt::WContainerWidget* cell : cells) {
    ASSERT_EQ(2, cell->count());
    EXPECT_NE(nullptr, dynamic_cast<TesmorImage*>(cell->widget(0)));
  }

  // Drains the commands queued so far, so the later check sees only what the click caused.
  session_.takeMediaCommands(player_);
  player_->setClientMediaState(true, 0);  // paused, nothing loaded
  // Clicking the second row's icon switches the player's MP3 source to that row's link, 2.mp3;
  // with the client state set just before, no command is queued.
  dynamic_cast<TesmorImage*>(cells[1]->widget(0))->clicked().emit(Wt::WMouseEvent());
  EXPECT_EQ("2.mp3", player_->getSource(Wt::WMediaPlayer::MP3).url());
  EXPECT_TRUE(session_.takeMediaCommands(player_).empty());

  // After the state is set to (true, 4) and ended fires, exactly two "stop" commands are expected
  // and nothing else.
  player_->setClientMediaState(true, 4);
  player_->ended().emit();
  EXPECT_EQ((std::vector<std::string>{"stop", "stop"}), session_.takeMediaCommands(player_));
}

// Icons reach back to the delegate while they go, so the delegate must go after them.
TEST_F(TrackTable, DelegateOutlivesTheViewAndItsIcons)
{
  const std::vector<Wt::WContainerWidget*> cells = playCells();
  ASSERT_EQ(2u, cells.size());
  // A started track gives the delegate its poll timer and an active icon.
  dynamic_cast<TesmorImage*>(cells[0]->widget(0))->clicked().emit(Wt::WMouseEvent());

  // The log is created after the click, so it records only what the later navigation destroys;
  // "icon1" watches the second widget of the second Play cell.
  DestructionLog log;
  log.watch(view_, "view");
  log.watch(player_, "player");
  log.watch(cells[0]->widget(0), "icon0");
  log.watch(cells[1]->widget(1), "icon1");
  log.watch(model_, "model");
  log.watch(view_->itemDelegateForColumn(6), "delegate");

  // Leaving the entry and coming back destroys the whole old table. Every watched part must then
  // appear in the log before the delegate does.
  session_.select(2);
  session_.select(0);

  const int delegate = log.indexOf("delegate");
  ASSERT_GE(delegate, 0);
  for (const char* part : {"view", "player", "icon0", "icon1", "model"}) {
    ASSERT_TRUE(log.destroyed(part)) << part;
    EXPECT_LT(log.indexOf(part), delegate) << part;
  }
}

TEST(ExplorerView, EmptyStyleClassGivesNoClass)
{
  BrimzoSession session;  // widgets need a current session
  // The second constructor argument differs between the two views, but only the style class is
  // checked; an empty string sets no class at all.
  ExplorerControls bare("", true);
  EXPECT_TRUE(bare.styleClass().empty());
  ExplorerControls styled("marginforanim", false);
  EXPECT_EQ("marginforanim", styled.styleClass().toUTF8());
}

}  // namespace
}  // namespace apptest
