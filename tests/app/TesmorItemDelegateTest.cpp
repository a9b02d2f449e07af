// How the Play-column delegate fills and refills a cell, and how it wires the cell's icons.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlayColumnHarness.h"

namespace apptest {
namespace {

// An empty flag set, used where the render flags do not matter.
const Wt::WFlags<Wt::ViewItemRenderFlag> kNoFlags;

// An ASSERT failure here only returns from this helper, so the calling test goes on and may report
// more failures.
void expectFreshIcons(Wt::WContainerWidget* cell)
{
  ASSERT_EQ(2, cell->count());
  TesmorImage* play = dynamic_cast<TesmorImage*>(cell->widget(0));
  TesmorImage* stop = dynamic_cast<TesmorImage*>(cell->widget(1));
  ASSERT_NE(nullptr, play);
  ASSERT_NE(nullptr, stop);
  EXPECT_EQ("play.png", play->imageLink().url());
  EXPECT_EQ("stop.png", stop->imageLink().url());
  EXPECT_EQ("margin-right: 3px", play->attributeValue("style").toUTF8());
  EXPECT_TRUE(stop->attributeValue("style").empty());
}

// The harness built these cells by calling update() with no widget.
TEST(TesmorItemDelegate, NewCellHoldsPlayThenStopIcon)
{
  PlayColumnHarness column;
  for (int row = 0; row < 2; ++row) {
    Wt::WContainerWidget* cell = column.cell(row);
    ASSERT_NE(nullptr, cell);
    EXPECT_EQ("o", cell->objectName());
    expectFreshIcons(cell);
  }
}

TEST(TesmorItemDelegate, RefreshedCellKeepsItsContainerWithTwoNewIcons)
{
  PlayColumnHarness column;
  Wt::WContainerWidget* cell = column.cell(0);
  std::vector<Wt::WObject*> gone;
  for (int i = 0; i < 2; ++i)
    cell->widget(i)->destroyed().connect([&](Wt::WObject* o) { gone.push_back(o); });
  // Marks the old play icon, so a reused icon would show pause.png instead of the fresh play.png.
  column.playIcon(0)->setImageLink(Wt::WLink("pause.png"));

  // update() refills the container it was given and returns that same container, not a new cell.
  EXPECT_EQ(cell, column.refresh(0));

  EXPECT_EQ(2u, gone.size());
  expectFreshIcons(cell);
}

// The player's end reaches each shown cell once, however often the cells were drawn.
TEST(TesmorItemDelegate, EndOfTrackRunsTheStopHandlerOncePerShownCell)
{
  PlayColumnHarness column;
  // Five icon sets are built in all; the two stops expected below show that replaced icons leave
  // no end handler behind.
  column.refresh(0);
  column.refresh(0);
  column.refresh(1);
  for (int row = 0; row < 2; ++row)
    column.playIcon(row)->setImageLink(Wt::WLink("pause.png"));

  column.trackEnds();

  EXPECT_EQ((std::vector<std::string>{"stop", "stop"}), column.takeCommands());
  EXPECT_EQ("play.png", column.playIconFile(0));
  EXPECT_EQ("play.png", column.playIconFile(1));
}

TEST(TesmorItemDelegate, InvalidIndexLeavesTheCellAlone)
{
  PlayColumnHarness column;
  Wt::WWidget* fresh = column.delegate()->update(nullptr, Wt::WModelIndex(), kNoFlags);
  // With no widget and an invalid index, the delegate still returns a new empty container, which
  // the caller owns and deletes below.
  Wt::WContainerWidget* empty = dynamic_cast<Wt::WContainerWidget*>(fresh);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ("o", empty->objectName());
  EXPECT_EQ(0, empty->count());
  delete fresh;

  Wt::WContainerWidget* cell = column.cell(0);
  Wt::WWidget* play = cell->widget(0);
  // With an existing cell, the same container comes back with its icons untouched.
  EXPECT_EQ(cell, column.delegate()->update(cell, Wt::WModelIndex(), kNoFlags));
  ASSERT_EQ(2, cell->count());
  EXPECT_EQ(play, cell->widget(0));
}

TEST(TesmorItemDelegate, RowWithoutLinkGetsIconsWithoutHandlers)
{
  PlayColumnHarness column({"", "2.mp3"});
  expectFreshIcons(column.cell(0));

  // Clicking row 0's icons changes no source, starts no timer and queues nothing.
  column.clickPlay(0);
  EXPECT_EQ("play.png", column.playIconFile(0));
  EXPECT_EQ("Lintover.mp3", column.source());
  EXPECT_EQ(nullptr, column.pollTimer());
  column.clickStop(0);
  EXPECT_TRUE(column.takeCommands().empty());

  column.playIcon(0)->setImageLink(Wt::WLink("pause.png"));
  column.trackEnds();
  // Only one stop is queued, for the linked row 1; row 0's icon keeps pause.png, so its cell has
  // no end-of-track handler either.
  EXPECT_EQ((std::vector<std::string>{"stop"}), column.takeCommands());
  EXPECT_EQ("pause.png", column.playIconFile(0));
}

TEST(TesmorItemDelegate, StopIconStopsWithTheRowsPlayIcon)
{
  PlayColumnHarness column;
  column.clickPlay(0);
  column.takeCommands();

  column.clickStop(0);

  EXPECT_EQ((std::vector<std::string>{"stop"}), column.takeCommands());
  EXPECT_EQ("play.png", column.playIconFile(0));
}

}  // namespace
}  // namespace apptest
