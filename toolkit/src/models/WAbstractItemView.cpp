/*
 * Holds what every item view keeps per column (width, delegate, sorting) plus the model
 * connections, and turns model signals into calls to hooks a concrete view implements. columns_
 * grows lazily through columnInfo and is shifted on top-level column inserts and removals so
 * settings stay with their columns. setModel disconnects the old model before connecting the new
 * one, so only the current model feeds the view.
 */
#include <Wt/WAbstractItemView>

#include <algorithm>

#include <Wt/WAbstractItemModel>
#include <Wt/WItemDelegate>

namespace Wt {

WAbstractItemView::WAbstractItemView(WContainerWidget* parent)
    : WWidget(parent), itemDelegate_(new WItemDelegate(this)) {}

WAbstractItemView::~WAbstractItemView() {
  // The cell widgets go later (~WWidget); nothing the model says may reach a half-gone view.
  disconnectModel();
}

void WAbstractItemView::setModel(WAbstractItemModel* model) {
  // Settings of columns that still exist are kept and those beyond the new count dropped; the sort
  // column is forgotten because it described the old data. modelChanged runs last, after the
  // connections, so the view rebuilds from the new model.
  disconnectModel();
  model_ = model;
  const int columnCount = model_ ? model_->columnCount() : 0;
  if (static_cast<int>(columns_.size()) > columnCount) columns_.resize(columnCount);
  sortColumn_ = -1;
  connectModel();
  modelChanged();
}

void WAbstractItemView::connectModel() {
  if (!model_) return;
  WAbstractItemModel& m = *model_;
  modelConnections_ = {
      m.dataChanged().connect(this, &WAbstractItemView::onDataChanged),
      m.headerDataChanged().connect(this, &WAbstractItemView::onHeaderDataChanged),
      m.rowsInserted().connect(this, &WAbstractItemView::onRowsInserted),
      m.rowsRemoved().connect(this, &WAbstractItemView::onRowsRemoved),
      m.columnsInserted().connect(this, &WAbstractItemView::columnsInserted),
      m.columnsRemoved().connect(this, &WAbstractItemView::columnsRemoved),
      m.layoutChanged().connect(this, &WAbstractItemView::onLayoutChanged),
      m.modelReset().connect(this, &WAbstractItemView::modelChanged)};
}

void WAbstractItemView::disconnectModel() {
  for (Signals::connection& c : modelConnections_) c.disconnect();
  modelConnections_.clear();
}

void WAbstractItemView::columnsInserted(const WModelIndex& parent, int first, int last) {
  // Only top-level columns matter. Entries are inserted only where columns_ already reaches;
  // columns past its end get theirs from columnInfo when first asked, and new entries take the
  // view-wide sorting default.
  if (parent.isValid()) return;
  if (first < static_cast<int>(columns_.size())) {
    ColumnInfo fresh;
    fresh.sorting = sorting_;
    columns_.insert(columns_.begin() + first, last - first + 1, fresh);
  }
  onColumnsChanged();
}

void WAbstractItemView::columnsRemoved(const WModelIndex& parent, int first, int last) {
  if (parent.isValid()) return;
  const int size = static_cast<int>(columns_.size());
  // The erase is clamped: with 3 entries, removing columns 2 to 5 erases just entry 2.
  if (first < size)
    columns_.erase(columns_.begin() + first, columns_.begin() + std::min(last + 1, size));
  onColumnsChanged();
}

WAbstractItemView::ColumnInfo& WAbstractItemView::columnInfo(int column) const {
  // Appends default entries up to the column asked for: with 2 entries, column 4 adds entries 2, 3
  // and 4. The column must not be negative.
  while (static_cast<int>(columns_.size()) <= column) {
    ColumnInfo fresh;
    fresh.sorting = sorting_;
    columns_.push_back(fresh);
  }
  return columns_[column];
}

void WAbstractItemView::setItemDelegate(WAbstractItemDelegate* delegate) {
  itemDelegate_ = delegate;
  // -1 tells the view that every column's delegate may have changed.
  columnDelegateChanged(-1);
}

void WAbstractItemView::setItemDelegateForColumn(int column, WAbstractItemDelegate* delegate) {
  if (column < 0) return;
  columnInfo(column).delegate = delegate;
  columnDelegateChanged(column);
}

WAbstractItemDelegate* WAbstractItemView::itemDelegateForColumn(int column) const {
  // Does not grow columns_: a column never configured has no own delegate.
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column].delegate
                                                                   : nullptr;
}

WAbstractItemDelegate* WAbstractItemView::itemDelegate(int column) const {
  WAbstractItemDelegate* own = itemDelegateForColumn(column);
  // A column's own delegate wins; otherwise the view-wide one is used.
  return own ? own : itemDelegate_;
}

WAbstractItemDelegate* WAbstractItemView::itemDelegate(const WModelIndex& index) const {
  return itemDelegate(index.column());
}

void WAbstractItemView::setSortingEnabled(bool enabled) {
  sorting_ = enabled;
  // Overrides every existing per-column setting as well as the default for columns added later.
  for (ColumnInfo& c : columns_) c.sorting = enabled;
  headerSettingsChanged();
}

void WAbstractItemView::setSortingEnabled(int column, bool enabled) {
  if (column < 0) return;
  columnInfo(column).sorting = enabled;
  headerSettingsChanged();
}

bool WAbstractItemView::isSortingEnabled(int column) const {
  return column >= 0 && column < static_cast<int>(columns_.size()) ? columns_[column].sorting
                                                                   : sorting_;
}

void WAbstractItemView::sortByColumn(int column, SortOrder order) {
  if (!model_ || column < 0 || column >= model_->columnCount()) return;
  // The sort is recorded and the header refreshed before the model reorders, so the header already
  // shows the new order when the model's layout signals arrive.
  sortColumn_ = column;
  sortOrder_ = order;
  headerSettingsChanged();
  model_->sort(column, order);
}

void WAbstractItemView::setRowHeight(const WLength& rowHeight) {
  // Stored as whole pixels: 20.7px becomes 20px.
  rowHeight_ = WLength(static_cast<int>(rowHeight.toPixels()));
  rowHeightChanged();
}

void WAbstractItemView::setHeaderHeight(const WLength& height) {
  headerHeight_ = WLength(static_cast<int>(height.toPixels()));
  headerSettingsChanged();
}

int WAbstractItemView::rowHeightPx() const {
  // At least 1, so dividing by the row height is always defined.
  return std::max(1, static_cast<int>(rowHeight_.toPixels()));
}

int WAbstractItemView::headerHeightPx() const {
  return std::max(0, static_cast<int>(headerHeight_.toPixels()));
}

}  // namespace Wt
