// The table view: which cells it asks its delegates for and when, which widgets it keeps and
// deletes, and what it sends to the browser.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <Wt/WAbstractItemDelegate>
#include <Wt/WContainerWidget>
#include <Wt/WStandardItem>
#include <Wt/WStandardItemModel>
#include <Wt/WTableView>

#include "web/Renderer.h"

using namespace Wt;

namespace {

const int kRowHeight = 20;
const int kHeaderHeight = 20;

// A cell widget that counts the instances alive.
struct CellWidget : WContainerWidget {
  explicit CellWidget(int& alive) : alive_(alive) { ++alive_; }
  ~CellWidget() override { --alive_; }
  int& alive_;
};

// Records every update() call; makes a new widget when given none (or always, if asked to).
class RecordingDelegate : public WAbstractItemDelegate {
 public:
  struct Call {
    WWidget* given;
    int row;
    int column;
    WWidget* returned;
  };
  std::vector<Call> calls;
  int alive = 0;
  bool replaceOnUpdate = false;

  WWidget* update(WWidget* widget, const WModelIndex& index,
                  WFlags<ViewItemRenderFlag>) override {
    WWidget* result = (!widget || replaceOnUpdate) ? new CellWidget(alive) : widget;
    calls.push_back(Call{widget, index.row(), index.column(), result});
    return result;
  }

  std::set<int> rowsShownAnew() const {
    std::set<int> rows;
    for (const Call& c : calls)
      if (!c.given) rows.insert(c.row);
    return rows;
  }
  WWidget* widgetOf(int row, int column) const {
    WWidget* found = nullptr;
    for (const Call& c : calls)
      if (c.row == row && c.column == column) found = c.returned;
    return found;
  }
};

std::set<int> range(int first, int last) {
  std::set<int> rows;
  for (int r = first; r <= last; ++r) rows.insert(r);
  return rows;
}

int occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// 1000 rows of two columns; the view shows 20 rows at a time (R = 20), so its window is
// rows [first - 25, first + 45].
struct ModelsTableViewFixture : ::testing::Test {
  WStandardItemModel model{1000, 2};
  RecordingDelegate delegate;
  std::unique_ptr<WTableView> view = std::make_unique<WTableView>();

  void SetUp() override {
    view->setItemDelegate(&delegate);
    view->setRowHeight(kRowHeight);
    view->resize(400, 20 * kRowHeight + kHeaderHeight);
  }
  void scrollToRow(int row) {
    view->setClientViewport(row * kRowHeight, 20 * kRowHeight + kHeaderHeight);
  }
};

}  // namespace

TEST_F(ModelsTableViewFixture, FirstRenderAsksForTheWindowedRowsOnly) {
  view->setModel(&model);
  const std::string html = web::Renderer::renderWidget(view.get());

  EXPECT_EQ(delegate.rowsShownAnew(), range(0, 45));
  EXPECT_EQ(delegate.calls.size(), 46u * 2);
  EXPECT_EQ(delegate.alive, 46 * 2);
  EXPECT_EQ(occurrences(html, "Wt-tv-row"), 46);
  EXPECT_EQ(occurrences(html, "class=\"Wt-tv-c\""), 46 * 2);
  EXPECT_NE(html.find("data-wt-scroll=\"1\""), std::string::npos);
  // The canvas is as high as all rows, so that the scrollbar is right.
  EXPECT_NE(html.find("height:20000px"), std::string::npos);
  EXPECT_NE(html.find("top:900px"), std::string::npos);  // row 45
}

TEST_F(ModelsTableViewFixture, ScrollingMakesEnteringRowsAndDeletesLeavingOnes) {
  view->setModel(&model);
  web::Renderer::renderWidget(view.get());
  delegate.calls.clear();

  scrollToRow(500);
  EXPECT_EQ(delegate.rowsShownAnew(), range(475, 545));
  EXPECT_EQ(delegate.alive, 71 * 2);  // rows 0..45 were deleted

  delegate.calls.clear();
  scrollToRow(510);
  EXPECT_EQ(delegate.rowsShownAnew(), range(546, 555));  // only the rows that came in
  EXPECT_EQ(delegate.alive, 71 * 2);

  delegate.calls.clear();
  scrollToRow(511);  // rounded down to an even row: no change
  EXPECT_TRUE(delegate.calls.empty());

  delegate.calls.clear();
  scrollToRow(990);  // near the end: the window is cut at the last row
  EXPECT_EQ(delegate.rowsShownAnew(), range(965, 999));
  EXPECT_EQ(delegate.alive, 35 * 2);
}

TEST_F(ModelsTableViewFixture, DataChangedUpdatesARenderedCellWithItsWidget) {
  view->setModel(&model);
  WWidget* shown = delegate.widgetOf(3, 1);
  ASSERT_NE(shown, nullptr);
  delegate.calls.clear();

  model.setData(3, 1, std::string("changed"));
  model.setData(900, 1, std::string("not rendered"));
  ASSERT_EQ(delegate.calls.size(), 1u);
  EXPECT_EQ(delegate.calls[0].given, shown);
  EXPECT_EQ(delegate.calls[0].row, 3);
  EXPECT_EQ(delegate.calls[0].column, 1);
  EXPECT_EQ(delegate.alive, 46 * 2);

  // A delegate that returns another widget: the view deletes the old one and shows the new.
  delegate.replaceOnUpdate = true;
  model.setData(3, 1, std::string("replaced"));
  WWidget* replacement = delegate.widgetOf(3, 1);
  EXPECT_NE(replacement, shown);
  EXPECT_EQ(delegate.alive, 46 * 2);
  const std::string html = web::Renderer::renderWidget(view.get());
  EXPECT_NE(html.find("id=\"" + replacement->id() + "\""), std::string::npos);
}

TEST_F(ModelsTableViewFixture, TheViewDeletesItsCellWidgetsButNotModelOrDelegate) {
  view->setModel(&model);
  ASSERT_GT(delegate.alive, 0);

  // A new model: every widget of the old one goes.
  WStandardItemModel small(3, 2);
  view->setModel(&small);
  EXPECT_EQ(delegate.alive, 3 * 2);
  view.reset();
  EXPECT_EQ(delegate.alive, 0);
  EXPECT_EQ(small.rowCount(), 3);
  EXPECT_EQ(model.rowCount(), 1000);
  // The delegate is the fixture's: had the view deleted it, teardown would fail.
}

TEST_F(ModelsTableViewFixture, RowsChangingBelowTheWindowLeaveRenderedRowsAlone) {
  view->setModel(&model);
  delegate.calls.clear();

  model.insertRows(900, 5);
  EXPECT_TRUE(delegate.calls.empty());
  EXPECT_NE(web::Renderer::renderWidget(view.get()).find("height:20100px"), std::string::npos);

  model.insertRows(10, 1);  // inside the window: indexes moved, the window is shown anew
  EXPECT_EQ(delegate.rowsShownAnew(), range(0, 45));
  EXPECT_EQ(delegate.alive, 46 * 2);
}

TEST(ModelsTableView, SettingAModelDropsSettingsOfColumnsItDoesNotHave) {
  RecordingDelegate extra;
  WStandardItemModel seven(2, 7);
  WStandardItemModel three(2, 3);
  WTableView view;
  for (int c = 0; c < 7; ++c) {
    view.setColumnWidth(c, 120);
    view.setSortingEnabled(c, false);
  }
  view.setItemDelegateForColumn(6, &extra);

  view.setModel(&seven);
  for (int c = 0; c < 7; ++c) {
    EXPECT_EQ(view.columnWidth(c), WLength(120));
    EXPECT_FALSE(view.isSortingEnabled(c));
  }
  EXPECT_EQ(view.itemDelegateForColumn(6), &extra);
  EXPECT_EQ(extra.rowsShownAnew(), range(0, 1));

  view.setModel(&three);
  EXPECT_EQ(view.columnWidth(2), WLength(120));
  EXPECT_EQ(view.columnWidth(5), WLength(150));
  EXPECT_TRUE(view.isSortingEnabled(5));
  EXPECT_EQ(view.itemDelegateForColumn(6), nullptr);
  view.setModel(&seven);
  EXPECT_EQ(view.columnWidth(6), WLength(150));  // gone for good
}

TEST(ModelsTableView, HeaderShowsTitlesAndSortsOnlySortableColumns) {
  WStandardItemModel model;
  const char* titles[] = {"Artist", "Year"};
  const char* rows[][2] = {{"b", "2001"}, {"c", "1999"}, {"a", "2010"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c)
      model.setItem(r, c, new WStandardItem(WString::fromUTF8(rows[r][c])));
  for (int c = 0; c < 2; ++c)
    model.setHeaderData(c, Horizontal, WString::fromUTF8(titles[c]), EditRole);
  WTableView view;
  view.setSortingEnabled(1, false);
  view.setModel(&model);
  const std::string html = web::Renderer::renderWidget(&view);
  EXPECT_NE(html.find(">Artist<"), std::string::npos);
  EXPECT_NE(html.find(">Year<"), std::string::npos);
  EXPECT_EQ(occurrences(html, "data-wt-click"), 1);  // only the sortable column's title

  auto* header = static_cast<WContainerWidget*>(view.childWidgets()[0]);
  static_cast<WInteractWidget*>(header->widget(1))->clicked().emit(WMouseEvent());
  EXPECT_EQ(asString(model.data(0, 0)).toUTF8(), "b");
  static_cast<WInteractWidget*>(header->widget(0))->clicked().emit(WMouseEvent());
  EXPECT_EQ(asString(model.data(0, 0)).toUTF8(), "a");
  static_cast<WInteractWidget*>(header->widget(0))->clicked().emit(WMouseEvent());
  EXPECT_EQ(asString(model.data(0, 0)).toUTF8(), "c");  // a second click sorts descending

  model.setHeaderData(0, Horizontal, WString::fromUTF8("Performer"));
  EXPECT_NE(web::Renderer::renderWidget(&view).find(">Performer<"), std::string::npos);
}

TEST(ModelsTableView, DefaultDelegateShowsTextAsTextAndLinksAsAnchors) {
  WStandardItemModel model(1, 2);
  model.setItem(0, 0, new WStandardItem(WString::fromUTF8("<b>bold?</b>")));
  auto* linked = new WStandardItem(WString::fromUTF8("Play"));
  linked->setLink(WLink("1.mp3"));
  model.setItem(0, 1, linked);
  WTableView view;
  view.setModel(&model);
  const std::string html = web::Renderer::renderWidget(&view);
  EXPECT_NE(html.find("&lt;b&gt;bold?&lt;/b&gt;"), std::string::npos);
  EXPECT_NE(html.find("href=\"1.mp3\""), std::string::npos);
  EXPECT_NE(html.find(">Play<"), std::string::npos);
}

TEST(ModelsTableView, TextIsUnselectableUntilAskedAndHeightMustBeAbsolute) {
  WTableView view;
  EXPECT_NE(web::Renderer::renderWidget(&view).find("user-select:none"), std::string::npos);
  view.setSelectable(true);
  EXPECT_NE(web::Renderer::renderWidget(&view).find("user-select:text"), std::string::npos);

  view.resize(WLength(1380), WLength(580));
  view.resize(WLength(100, WLength::Percentage), WLength(50, WLength::Percentage));
  EXPECT_EQ(view.height(), WLength(580));
  EXPECT_EQ(view.width(), WLength(1380));
}
