// The standard item model: growth by setItem, roles, header data, and the signals that tell
// views about each change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <Wt/WAbstractItemModel>
#include <Wt/WException>
#include <Wt/WLink>
#include <Wt/WStandardItem>
#include <Wt/WStandardItemModel>

using namespace Wt;

namespace {

// Every signal of a model, as one line each: "name(args)".
struct SignalLog {
  // Lines build up in emission order until take() empties them.
  std::vector<std::string> lines;

  explicit SignalLog(WAbstractItemModel& m) {
    // range(name) returns a handler for one row or column signal. A valid parent adds a "child,"
    // prefix to the arguments.
    auto range = [this](const char* name) {
      return [this, name](const WModelIndex& parent, int first, int last) {
        lines.push_back(std::string(name) + (parent.isValid() ? "(child," : "(") +
                        std::to_string(first) + "," + std::to_string(last) + ")");
      };
    };
    m.rowsAboutToBeInserted().connect(range("rowsAboutToBeInserted"));
    m.rowsInserted().connect(range("rowsInserted"));
    m.columnsAboutToBeInserted().connect(range("columnsAboutToBeInserted"));
    m.columnsInserted().connect(range("columnsInserted"));
    m.dataChanged().connect([this](const WModelIndex& a, const WModelIndex& b) {
      lines.push_back("dataChanged(" + cell(a) + "-" + cell(b) + ")");
    });
    m.headerDataChanged().connect([this](Orientation o, int first, int last) {
      lines.push_back(std::string("headerDataChanged(") + (o == Horizontal ? "h," : "v,") +
                      std::to_string(first) + "," + std::to_string(last) + ")");
    });
    m.layoutAboutToBeChanged().connect([this] { lines.push_back("layoutAboutToBeChanged"); });
    m.layoutChanged().connect([this] { lines.push_back("layoutChanged"); });
  }

  static std::string cell(const WModelIndex& i) {
    return std::to_string(i.row()) + ":" + std::to_string(i.column());
  }
  // Swapping hands back what was logged and leaves the log empty for the next step.
  std::vector<std::string> take() {
    std::vector<std::string> result;
    result.swap(lines);
    return result;
  }
};

// Adds one to the referenced counter while the item lives, so the test can see when an item is
// deleted.
struct CountedItem : WStandardItem {
  explicit CountedItem(int& alive) : alive_(alive) { ++alive_; }
  ~CountedItem() override { --alive_; }
  int& alive_;
};

std::string text(const boost::any& v) { return asString(v).toUTF8(); }

}  // namespace

TEST(ModelsItemModel, SetItemGrowsTheModelDownAndAcrossWithInsertSignals) {
  WStandardItemModel model;
  // Seven columns and one row are made before the log is attached, so their signals are not
  // recorded.
  ASSERT_TRUE(model.insertColumns(model.columnCount(), 7));
  ASSERT_TRUE(model.insertRows(model.rowCount(), 1));
  SignalLog log(model);

  // Row 1 is one past the end, so exactly row 1 is inserted before dataChanged.
  model.setItem(1, 0, new WStandardItem(WString::fromUTF8("Artist 1")));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"rowsAboutToBeInserted(1,1)", "rowsInserted(1,1)",
                                                  "dataChanged(1:0-1:0)"}));
  // For cell (3,8), columns 7 to 8 are inserted first, then rows 2 to 3, then dataChanged for the
  // new cell.
  model.setItem(3, 8, new WStandardItem());
  EXPECT_EQ(log.take(),
            (std::vector<std::string>{"columnsAboutToBeInserted(7,8)", "columnsInserted(7,8)",
                                      "rowsAboutToBeInserted(2,3)", "rowsInserted(2,3)",
                                      "dataChanged(3:8-3:8)"}));
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 9);
  // Cells created by this growth hold no item.
  EXPECT_EQ(model.item(2, 4), nullptr);
  EXPECT_EQ(text(model.data(1, 0)), "Artist 1");
  EXPECT_EQ(model.item(3, 8)->index(), model.index(3, 8));
}

TEST(ModelsItemModel, SetItemReplacesAndDeletesThePreviousItem) {
  // alive is declared before the model, so it is still there when the model's items are deleted in
  // turn.
  int alive = 0;  // outlives the model, whose items count down on it when it goes
  WStandardItemModel model(2, 2);
  model.setItem(1, 1, new CountedItem(alive));
  // Replacing an item deletes the old one, so the count stays at 1. Setting null then deletes the
  // remaining one.
  model.setItem(1, 1, new CountedItem(alive));
  EXPECT_EQ(alive, 1);
  model.setItem(1, 1, nullptr);
  EXPECT_EQ(alive, 0);
  model.setItem(0, 0, new CountedItem(alive));
  {
    WStandardItemModel other(1, 1);
    other.setItem(0, 0, new CountedItem(alive));
    EXPECT_EQ(alive, 2);
  }
  // The inner model deleted its item when it went out of scope, taking the count from 2 to 1.
  EXPECT_EQ(alive, 1);  // a model deletes its items
}

TEST(ModelsItemModel, FlagsComeFromTheItemsAndDefaultToSelectableOnly) {
  WStandardItemModel model(1, 3);
  auto* plain = new WStandardItem(WString::fromUTF8("a"));
  auto* editable = new WStandardItem();
  editable->setEditable(true);
  auto* checkable = new WStandardItem();
  checkable->setCheckable(true);
  checkable->setSelectable(false);
  model.setItem(0, 0, plain);
  model.setItem(0, 1, editable);
  model.setItem(0, 2, checkable);

  // A newly made item defaults to selectable only.
  EXPECT_EQ(model.flags(model.index(0, 0)), WFlags<ItemFlag>(ItemIsSelectable));
  EXPECT_EQ(model.index(0, 1).flags(), ItemIsSelectable | ItemIsEditable);
  // Turning selectable off on a checkable item leaves only the checkable flag.
  EXPECT_EQ(model.index(0, 2).flags(), WFlags<ItemFlag>(ItemIsUserCheckable));
  model.insertRows(1, 1);
  // A cell without an item has no flags at all.
  EXPECT_EQ(model.flags(model.index(1, 0)), WFlags<ItemFlag>());  // an empty cell
}

TEST(ModelsItemModel, EditRoleIsStoredAsDisplayRole) {
  WStandardItemModel model(1, 2);
  SignalLog log(model);
  // (role written, role read): both roles read the same value.
  const int roles[][2] = {{EditRole, DisplayRole}, {DisplayRole, EditRole}, {EditRole, EditRole}};
  for (const auto& r : roles) {
    ASSERT_TRUE(model.setHeaderData(1, Horizontal, WString::fromUTF8("Title"), r[0]));
    EXPECT_EQ(text(model.headerData(1, Horizontal, r[1])), "Title");
    auto* item = new WStandardItem();
    item->setData(std::string("value"), r[0]);
    EXPECT_EQ(text(item->data(r[1])), "value");
    delete item;
  }
  // Each setHeaderData emits one signal for column 1, even when the value is unchanged. The loose
  // items emit nothing.
  EXPECT_EQ(log.take(), std::vector<std::string>(3, "headerDataChanged(h,1,1)"));
  EXPECT_TRUE(model.headerData(0).empty());
  EXPECT_TRUE(model.headerData(1, Vertical).empty());
  // Column 2 is past the two columns, so the call fails and emits no signal.
  EXPECT_FALSE(model.setHeaderData(2, Horizontal, WString::fromUTF8("beyond")));
  EXPECT_TRUE(log.take().empty());
}

TEST(ModelsItemModel, ItemChangesReachTheModelAsDataChanged) {
  WStandardItemModel model(3, 3);
  auto* item = new WStandardItem();
  item->setText(WString::fromUTF8("before placing"));  // not in a model yet: no signal
  model.setItem(2, 1, item);
  SignalLog log(model);

  item->setText(WString::fromUTF8("Title 2"));
  item->setLink(WLink("2.mp3"));
  item->setEditable(true);
  // The second setEditable(true) changes nothing, so three signals in all.
  item->setEditable(true);  // no change, no signal
  EXPECT_EQ(log.take(), std::vector<std::string>(3, "dataChanged(2:1-2:1)"));
  EXPECT_EQ(item->link().url(), "2.mp3");
  // The display value is stored as a WString.
  EXPECT_TRUE(model.data(model.index(2, 1), DisplayRole).type() == typeid(WString));

  // setData on an empty cell makes the item.
  EXPECT_TRUE(model.setData(0, 2, std::string("x")));
  // setData on an empty cell creates an item there, and the last signal is that cell's
  // dataChanged.
  ASSERT_NE(model.item(0, 2), nullptr);
  EXPECT_EQ(text(model.item(0, 2)->data(DisplayRole)), "x");
  EXPECT_EQ(log.take().back(), "dataChanged(0:2-0:2)");
}

TEST(ModelsItemModel, InsertedRowsAndColumnsMoveTheItemsBelowAndRight) {
  WStandardItemModel model(2, 2);
  auto* item = new WStandardItem(WString::fromUTF8("moved"));
  model.setItem(1, 1, item);
  model.setHeaderData(1, Horizontal, WString::fromUTF8("H1"));
  // Two rows inserted at 0 move the item from row 1 to row 3. A column inserted at 1 moves it to
  // column 2, and header "H1" moves with it.
  ASSERT_TRUE(model.insertRows(0, 2));
  ASSERT_TRUE(model.insertColumns(1, 1));
  EXPECT_EQ(item->row(), 3);
  EXPECT_EQ(item->column(), 2);
  EXPECT_EQ(model.item(3, 2), item);
  EXPECT_EQ(text(model.headerData(2)), "H1");
  EXPECT_TRUE(model.headerData(1).empty());

  SignalLog log(model);
  item->setText(WString::fromUTF8("again"));
  // The moved item reports its new position in dataChanged.
  EXPECT_EQ(log.take(), (std::vector<std::string>{"dataChanged(3:2-3:2)"}));

  // The model has 4 rows, so inserting at 6 fails. The model is flat, so items have no child rows.
  EXPECT_FALSE(model.insertRows(6, 1));                     // beyond the end
  EXPECT_FALSE(model.insertRows(0, 1, model.index(0, 0)));  // no children below items
  EXPECT_FALSE(model.index(0, 0, model.index(0, 0)).isValid());
}

TEST(ModelsItemModel, SortIsStableAndComparesNumbersByValue) {
  WStandardItemModel model;
  // Keys per row 0 to 5: 10, 9, "b", 9, empty, "a". Column 1 holds each row's original number, so
  // order() shows the permutation.
  const boost::any keys[] = {10, 9, std::string("b"), 9, boost::any(), std::string("a")};
  for (int r = 0; r < 6; ++r) {
    auto* key = new WStandardItem();
    if (!keys[r].empty()) key->setData(keys[r], DisplayRole);
    model.setItem(r, 0, key);
    model.setItem(r, 1, new WStandardItem(WString::fromUTF8(std::to_string(r))));
  }
  SignalLog log(model);
  auto order = [&] {
    std::string s;
    for (int r = 0; r < model.rowCount(); ++r) s += text(model.data(r, 1));
    return s;
  };

  model.sort(0);
  // Ascending order puts the empty key (row 4) first, then 9 (row 1), 9 (row 3), 10 (row 0), "a"
  // (row 5) and "b" (row 2). Numbers compare by value and come before strings.
  EXPECT_EQ(order(), "413052");  // empty, 9, 9 (stable), 10, "a", "b"
  EXPECT_EQ(log.take(), (std::vector<std::string>{"layoutAboutToBeChanged", "layoutChanged"}));
  // Items are told their new rows after a sort.
  EXPECT_EQ(model.item(0, 1)->row(), 0);
  model.sort(0, DescendingOrder);
  // In descending order the two 9s still keep their original order: row 1, then row 3.
  EXPECT_EQ(order(), "250134");
}

TEST(ModelsItemModel, AsStringRendersTheUsualTypes) {
  const struct {
    boost::any value;
    const char* format;
    std::string expected;
  } cases[] = {
      {boost::any(), "", ""},
      {WString::fromUTF8("żółw"), "", "żółw"},
      {std::string("plain"), "", "plain"},
      {42, "", "42"},
      {2.5, "", "2.5"},
      {2.5, "%.2f", "2.50"},
      {true, "", "true"},
      {WLink("1.mp3"), "", "1.mp3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(asString(c.value, WString::fromUTF8(c.format)).toUTF8(), c.expected);
  // A type asString cannot render throws WException.
  EXPECT_THROW(asString(std::vector<int>()), WException);
}
