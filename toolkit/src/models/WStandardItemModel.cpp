/*
 * Stores a flat table of WStandardItem cells: rows_ holds one Row of owning pointers per row, each
 * columnCount_ wide, with empty slots where no item was set, and row and column headers are kept
 * in step with it. Any valid parent index has no rows or columns, so there is no nesting.
 * Structural changes go through the base's begin/end signals, then renumberRows restores the row_
 * and column_ each item keeps, which itemChanged relies on to emit dataChanged for the right cell.
 * sort reorders whole rows by one column's sortRole_ values and announces it as a layout change.
 */
#include <Wt/WStandardItemModel>

#include <algorithm>
#include <numeric>
#include <type_traits>

#include "models/RoleData.h"

namespace Wt {

namespace {

// Numbers of different types compare as doubles, so int 2 is less than double 2.5.
bool asDouble(const boost::any& value, double& out) {
  auto take = [&](auto tag) {
    using T = decltype(tag);
    if (const T* v = boost::any_cast<T>(&value)) {
      out = static_cast<double>(*v);
      return true;
    }
    return false;
  };
  return take(int()) || take(unsigned()) || take(long()) || take((unsigned long)0) ||
         take((long long)0) || take((unsigned long long)0) || take(short()) || take(double()) ||
         take(float());
}

// Empty values first; numbers by value; everything else by its text.
int compareData(const boost::any& a, const boost::any& b) {
  // When one side is empty, the empty one is lower; two empty values are equal.
  if (a.empty() || b.empty()) return (a.empty() ? 0 : 1) - (b.empty() ? 0 : 1);
  double x, y;
  if (asDouble(a, x) && asDouble(b, y)) return x < y ? -1 : (y < x ? 1 : 0);
  // Texts compare bytewise in UTF-8, so "B" comes before "a".
  const std::string s = asString(a).toUTF8();
  const std::string t = asString(b).toUTF8();
  return s.compare(t);
}

}  // namespace

WStandardItemModel::WStandardItemModel(WObject* parent) : WAbstractItemModel(parent) {}

WStandardItemModel::WStandardItemModel(int rows, int columns, WObject* parent)
    : WAbstractItemModel(parent) {
  // Columns first, so the rows inserted next are already that wide.
  insertColumns(0, columns);
  insertRows(0, rows);
}

WStandardItemModel::~WStandardItemModel() = default;

int WStandardItemModel::columnCount(const WModelIndex& parent) const {
  return parent.isValid() ? 0 : columnCount_;
}

int WStandardItemModel::rowCount(const WModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

WModelIndex WStandardItemModel::parent(const WModelIndex&) const { return WModelIndex(); }

WModelIndex WStandardItemModel::index(int row, int column, const WModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount_)
    return WModelIndex();
  return createIndex(row, column);
}

WStandardItem* WStandardItemModel::item(int row, int column) const {
  if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount_) return nullptr;
  // Null for an empty slot as well as out of range.
  return rows_[row][column].get();
}

WStandardItem* WStandardItemModel::itemFromIndex(const WModelIndex& index) const {
  // Indexes made by another model are rejected.
  if (!index.isValid() || index.model() != this) return nullptr;
  return item(index.row(), index.column());
}

boost::any WStandardItemModel::data(const WModelIndex& index, int role) const {
  const WStandardItem* found = itemFromIndex(index);
  return found ? found->data(role) : boost::any();
}

WFlags<ItemFlag> WStandardItemModel::flags(const WModelIndex& index) const {
  const WStandardItem* found = itemFromIndex(index);
  return found ? found->flags() : WFlags<ItemFlag>();
}

bool WStandardItemModel::setData(const WModelIndex& index, const boost::any& value, int role) {
  // Writing to an empty slot creates the item, so any valid cell can take data.
  if (!index.isValid() || index.model() != this) return false;
  if (WStandardItem* target = itemFromIndex(index)) {
    target->setData(value, role);
  } else {  // filled before it is placed: one dataChanged, not two
    auto* made = new WStandardItem();
    made->setData(value, role);
    setItem(index.row(), index.column(), made);
  }
  return true;
}

boost::any WStandardItemModel::headerData(int section, Orientation orientation, int role) const {
  const std::vector<HeaderData>& headers =
      orientation == Horizontal ? columnHeaders_ : rowHeaders_;
  if (section < 0 || section >= static_cast<int>(headers.size())) return boost::any();
  return models::roleValue(headers[section], role);
}

bool WStandardItemModel::setHeaderData(int section, Orientation orientation,
                                       const boost::any& value, int role) {
  std::vector<HeaderData>& headers = orientation == Horizontal ? columnHeaders_ : rowHeaders_;
  if (section < 0 || section >= static_cast<int>(headers.size())) return false;
  models::setRoleValue(headers[section], role, value);
  // Emits for that one section only.
  headerDataChanged().emit(orientation, section, section);
  return true;
}

bool WStandardItemModel::insertRows(int row, int count, const WModelIndex& parent) {
  // row may equal rowCount to append; zero rows is a success that emits nothing.
  if (parent.isValid() || count < 0 || row < 0 || row > rowCount()) return false;
  if (count == 0) return true;
  beginInsertRows(parent, row, row + count - 1);
  std::vector<Row> added(count);
  for (Row& r : added) r.resize(columnCount_);
  rows_.insert(rows_.begin() + row, std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  rowHeaders_.insert(rowHeaders_.begin() + row, count, HeaderData());
  // Only rows after the insert moved; the inserted rows hold no items yet.
  renumberRows(row + count);
  endInsertRows();
  return true;
}

bool WStandardItemModel::insertColumns(int column, int count, const WModelIndex& parent) {
  if (parent.isValid() || count < 0 || column < 0 || column > columnCount_) return false;
  if (count == 0) return true;
  beginInsertColumns(parent, column, column + count - 1);
  for (Row& r : rows_) {
    Row added(count);
    r.insert(r.begin() + column, std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  }
  columnCount_ += count;
  columnHeaders_.insert(columnHeaders_.begin() + column, count, HeaderData());
  // Every row shifts its columns, so all items are renumbered.
  renumberRows(0);
  endInsertColumns();
  return true;
}

void WStandardItemModel::setItem(int row, int column, WStandardItem* item) {
  // Takes ownership of item, destroying the one previously in the slot unless it is the same item.
  // Out-of-range cells grow the table first: setItem(4, 2, x) on a 2x2 model adds column 2, then
  // rows 2 to 4.
  if (row < 0 || column < 0) return;
  if (column >= columnCount_) insertColumns(columnCount_, column + 1 - columnCount_);
  if (row >= rowCount()) insertRows(rowCount(), row + 1 - rowCount());
  if (rows_[row][column].get() != item) rows_[row][column].reset(item);
  if (item) {
    item->model_ = this;
    item->row_ = row;
    item->column_ = column;
  }
  const WModelIndex changed = index(row, column);
  // Emitted for a null item too, since the slot was cleared.
  dataChanged().emit(changed, changed);
}

void WStandardItemModel::sort(int column, SortOrder order) {
  if (column < 0 || column >= columnCount_) return;
  // Views are told before anything moves and again once rows and item positions are final.
  layoutAboutToBeChanged().emit();
  std::vector<int> permutation(rows_.size());
  std::iota(permutation.begin(), permutation.end(), 0);
  auto key = [&](int r) {
    const WStandardItem* cell = rows_[r][column].get();
    return cell ? cell->data(sortRole_) : boost::any();
  };
  // stable_sort keeps rows with equal keys in their old order. Keys 3, empty, 1 sort ascending to
  // empty, 1, 3; descending flips the test, giving 3, 1, empty.
  std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
    const int c = compareData(key(a), key(b));
    return order == AscendingOrder ? c < 0 : c > 0;
  });
  std::vector<Row> sortedRows;
  std::vector<HeaderData> sortedHeaders;
  // Rows and their headers move together through the same permutation.
  for (int r : permutation) {
    sortedRows.push_back(std::move(rows_[r]));
    sortedHeaders.push_back(std::move(rowHeaders_[r]));
  }
  rows_.swap(sortedRows);
  rowHeaders_.swap(sortedHeaders);
  renumberRows(0);
  layoutChanged().emit();
}

void WStandardItemModel::renumberRows(int from) {
  for (int r = from; r < rowCount(); ++r)
    for (int c = 0; c < columnCount_; ++c)
      if (WStandardItem* cell = rows_[r][c].get()) {
        cell->row_ = r;
        cell->column_ = c;
      }
}

void WStandardItemModel::itemChanged(WStandardItem* item) {
  // Relies on row_ and column_ being current, which renumberRows keeps.
  const WModelIndex changed = index(item->row_, item->column_);
  dataChanged().emit(changed, changed);
}

}  // namespace Wt
