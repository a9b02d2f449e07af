/*
 * Draws a table that renders only a window of rows around the visible part: header_ holds one
 * header cell per column and canvas_ is sized to the full table height, with a TableViewStrip per
 * rendered row placed absolutely at row times row height. The browser reports scroll position and
 * viewport height through the viewport signal; setClientViewport stores them and syncWindow adds
 * and drops strips at either end of rows_ so they cover windowRange. Model signals land in the
 * reaction methods, which refresh single cells, resize the canvas or rebuild the header and rows,
 * and applyGeometry reapplies widths and heights.
 */
#include <Wt/WTableView>

#include <algorithm>
#include <cmath>
#include <memory>

#include <Wt/WAbstractItemDelegate>
#include <Wt/WAbstractItemModel>
#include <Wt/WContainerWidget>
#include <Wt/WLogger>

#include "models/TableViewHeaderCell.h"
#include "models/TableViewStrip.h"
#include "web/DomElement.h"

namespace Wt {

using models::TableViewHeaderCell;
using models::TableViewStrip;

namespace {

// Padding and border a cell adds to its column's width (as the theme's style sheet sets them).
const int kCellExtraWidth = 7;
// The viewport assumed until the view has a height or the browser reported one.
const int kDefaultViewportHeight = 800;
// Rows rendered beyond the viewport's neighbourhood, above and below.
const int kWindowMargin = 5;

// Changes a widget's size only when it differs, so that unchanged cells are not repainted.
void setSize(WWidget* widget, int width, int height) {
  const WLength w(width), h(height);
  if (widget->width() != w || widget->height() != h) widget->resize(w, h);
}

}  // namespace

WTableView::WTableView(WContainerWidget* parent)
    : WAbstractItemView(parent), viewportReported_(this, "viewport") {
  // The viewport signal reports state, and each report moves the rendered window.
  viewportReported_.setReportsState(true);
  viewportReported_.connect(this, &WTableView::setClientViewport);
  setSelectable(false);
  // -1 keeps the header in the normal flow above the canvas.
  header_ = new TableViewStrip(-1, headerHeightPx());
  header_->setStyleClass("Wt-tv-header");
  addChildWidget(header_);
  canvas_ = new WContainerWidget();
  canvas_->setStyleClass("Wt-tv-canvas");
  addChildWidget(canvas_);
  // With no model yet, header and canvas come out zero wide and the canvas zero high.
  applyGeometry();
}

WTableView::~WTableView() = default;

// ---- sizes ---------------------------------------------------------------------------------

int WTableView::columnCount() const { return model() ? model()->columnCount() : 0; }

int WTableView::rowCount() const { return model() ? model()->rowCount() : 0; }

void WTableView::setColumnWidth(int column, const WLength& width) {
  if (column < 0) return;
  // Rendered cells are resized by applyGeometry; no row is rebuilt.
  columnInfo(column).width = width;
  applyGeometry();
}

WLength WTableView::columnWidth(int column) const { return columnInfo(column).width; }

int WTableView::cellWidthPx(int column) const {
  // The column width is rounded to whole pixels and the cell padding added: 100px gives 107.
  return static_cast<int>(std::lround(columnInfo(column).width.toPixels())) + kCellExtraWidth;
}

int WTableView::totalWidthPx() const {
  int total = 0;
  for (int c = 0; c < columnCount(); ++c) total += cellWidthPx(c);
  return total;
}

void WTableView::resize(const WLength& width, const WLength& height) {
  if (!height.isAuto() && height.unit() == WLength::Percentage) {
    // The size is left as it was.
    Wt::log("error") << "WTableView: resize(): the height cannot be a percentage";
    return;
  }
  WAbstractItemView::resize(width, height);
  // Until the browser reports a height, viewportHeightPx falls back to the height just set.
  clientHeight_ = -1;  // the browser reports the new one when it scrolls
  syncWindow();
}

int WTableView::viewportHeightPx() const {
  // The browser's report wins, then the widget's set height, then the default, each less the
  // header: a 450px report with a 30px header gives 420.
  int height = kDefaultViewportHeight;
  if (clientHeight_ > 0)
    height = clientHeight_ - headerHeightPx();
  else if (!this->height().isAuto())
    height = static_cast<int>(this->height().toPixels()) - headerHeightPx();
  return std::max(height, 0);
}

// Rows [first - R - 5, first + 2R + 5] with R rows in the viewport and first the top row
// (made even, so that small scrolls do not shift the window by one row each time).
void WTableView::windowRange(int& from, int& to) const {
  // With a 400px viewport and 20px rows r is 20; scrollTop 1010 gives first row 50 and rows 25 to
  // 95, and scrollTop 1030 (row 51, made 50) keeps the same window.
  const int rows = rowCount();
  const int rowHeight = rowHeightPx();
  const int r = std::max(1, static_cast<int>(std::lround(
                               static_cast<double>(viewportHeightPx()) / rowHeight)));
  const int first = (scrollTop_ / rowHeight) & ~1;
  from = std::max(0, first - r - kWindowMargin);
  to = std::min(rows - 1, first + 2 * r + kWindowMargin);
  // With 10 rows and first at 50, from 25 exceeds to 9, so the window is set back to rows 0 to 9.
  if (from > to && rows > 0) {  // a stale scroll position below the end
    to = rows - 1;
    from = std::max(0, to - 3 * r - 2 * kWindowMargin);
  }
}

void WTableView::applyGeometry() {
  const int width = totalWidthPx();
  const int rowHeight = rowHeightPx();
  setSize(header_, width, headerHeightPx());
  header_->setLineHeight(headerHeightPx());
  // Header cells get the same widths as the rendered cells, so the columns line up.
  for (int c = 0; c < header_->count(); ++c)
    setSize(header_->widget(c), cellWidthPx(c), headerHeightPx());
  // The canvas keeps the full table height, so the scroll range covers every row, rendered or not.
  setSize(canvas_, width, rowCount() * rowHeight);
  for (TableViewStrip* row : rows_) {
    setSize(row, width, rowHeight);
    for (int c = 0; c < row->count(); ++c) styleCell(row->widget(c), c);
  }
}

// ---- the rendered window -------------------------------------------------------------------

void WTableView::syncWindow() {
  if (!model()) return;
  int from, to;
  windowRange(from, to);
  // A window that doesn't touch the rendered rows starts over; an overlapping one keeps the shared
  // rows.
  if (rows_.empty() || from > lastRow() || to < firstRow_) {
    clearRows();
    firstRow_ = from;
  }
  // Drops rows outside the new window, one at a time from each end.
  while (!rows_.empty() && firstRow_ < from) {
    delete rows_.front();
    rows_.pop_front();
    ++firstRow_;
  }
  while (!rows_.empty() && lastRow() > to) {
    delete rows_.back();
    rows_.pop_back();
  }
  if (rows_.empty()) firstRow_ = from;
  // New rows above go to the front of both the canvas and rows_, so both stay in row order.
  while (firstRow_ > from) {
    TableViewStrip* row = createRow(firstRow_ - 1);
    canvas_->insertWidget(0, row);
    rows_.push_front(row);
    --firstRow_;
  }
  while (lastRow() < to) {
    TableViewStrip* row = createRow(lastRow() + 1);
    canvas_->addWidget(row);
    rows_.push_back(row);
  }
}

void WTableView::clearRows() {
  for (TableViewStrip* row : rows_) delete row;
  rows_.clear();
}

void WTableView::rebuildRows() {
  clearRows();
  applyGeometry();
  syncWindow();
}

TableViewStrip* WTableView::createRow(int row) {
  const int rowHeight = rowHeightPx();
  // Owned here until complete: a delegate that throws leaves nothing behind.
  auto strip = std::make_unique<TableViewStrip>(row * rowHeight, rowHeight);
  // By the model row, not the position among rendered rows, so stripes keep still on scroll.
  strip->setStyleClass(row % 2 ? "Wt-tv-row Wt-tv-alt" : "Wt-tv-row");
  setSize(strip.get(), totalWidthPx(), rowHeight);
  for (int c = 0; c < columnCount(); ++c) {
    const WModelIndex index = model()->index(row, c);
    // New rows get their cells from the delegate with no widget to reuse.
    WWidget* cell = renderCell(nullptr, index, c);
    strip->addWidget(cell);
    styleCell(cell, c);
  }
  return strip.release();
}

// Without a delegate, or with one that gives nothing, the cell is an empty placeholder.
WWidget* WTableView::renderCell(WWidget* previous, const WModelIndex& index, int column) {
  WAbstractItemDelegate* delegate = itemDelegate(column);
  // The previous widget goes to the delegate, which may update and return it.
  WWidget* cell = delegate ? delegate->update(previous, index, WFlags<ViewItemRenderFlag>())
                           : previous;
  return cell ? cell : new WContainerWidget();
}

void WTableView::styleCell(WWidget* cell, int column) {
  cell->addStyleClass("Wt-tv-c");
  setSize(cell, cellWidthPx(column), rowHeightPx());
}

void WTableView::refreshCell(int row, int column) {
  // row must lie among the rendered rows; onDataChanged clamps its range to them.
  TableViewStrip* strip = rows_[row - firstRow_];
  WWidget* previous = strip->widget(column);
  const WModelIndex index = model()->index(row, column);
  WWidget* cell = renderCell(previous, index, column);
  // Inserting at column pushes the old cell to column + 1, and deleting it then closes the gap, so
  // the replacement takes its place.
  if (cell != previous) {
    strip->insertWidget(column, cell);
    delete previous;
  }
  styleCell(cell, column);
}

// ---- the header ----------------------------------------------------------------------------

void WTableView::rebuildHeader() {
  // Header cells are recreated because a cell's sortability is fixed when built; only sortable
  // cells react to clicks.
  header_->clear();
  for (int c = 0; c < columnCount(); ++c) {
    auto* cell = new TableViewHeaderCell(WString(), isSortingEnabled(c));
    if (cell->isSortable()) cell->clicked().connect([this, c] { headerClicked(c); });
    header_->addWidget(cell);
  }
}

void WTableView::refreshHeader() {
  // Rebuilds only when the column count or some column's sortability differs from the cells shown;
  // titles and sort indicators are set on every call.
  bool same = header_->count() == columnCount();
  for (int c = 0; same && c < columnCount(); ++c)
    same = static_cast<TableViewHeaderCell*>(header_->widget(c))->isSortable() ==
           isSortingEnabled(c);
  if (!same) rebuildHeader();
  for (int c = 0; c < columnCount(); ++c) {
    auto* cell = static_cast<TableViewHeaderCell*>(header_->widget(c));
    cell->setTitle(asString(model()->headerData(c, Horizontal, DisplayRole)));
    cell->setSortIndicator(sortColumn() != c ? TableViewHeaderCell::NotSorted
                           : sortOrder() == AscendingOrder
                               ? TableViewHeaderCell::SortedAscending
                               : TableViewHeaderCell::SortedDescending);
  }
  applyGeometry();
}

void WTableView::headerClicked(int column) {
  if (!isSortingEnabled(column)) return;
  // A click on the column sorted ascending sorts it descending; any other click sorts ascending.
  const bool ascendingNow = sortColumn() == column && sortOrder() == AscendingOrder;
  sortByColumn(column, ascendingNow ? DescendingOrder : AscendingOrder);
}

// ---- reactions -----------------------------------------------------------------------------

void WTableView::modelChanged() {
  refreshHeader();
  rebuildRows();
}

void WTableView::headerSettingsChanged() {
  refreshHeader();
  // The header height changes the viewport height, so the rendered window may move.
  syncWindow();
}

void WTableView::columnDelegateChanged(int) {
  // With no rows rendered there is nothing to redraw: rows created later look up their delegate
  // then.
  if (!rows_.empty()) rebuildRows();
}

void WTableView::rowHeightChanged() { rebuildRows(); }

void WTableView::onDataChanged(const WModelIndex& topLeft, const WModelIndex& bottomRight) {
  if (rows_.empty() || topLeft.parent().isValid()) return;
  // Only rendered cells are redrawn: with rows 20 to 60 rendered, a change to rows 10 to 25
  // refreshes rows 20 to 25; other rows are built from the model when they scroll in.
  const int fromRow = std::max(topLeft.row(), firstRow_);
  const int toRow = std::min(bottomRight.row(), lastRow());
  const int toColumn = std::min(bottomRight.column(), columnCount() - 1);
  for (int r = fromRow; r <= toRow; ++r)
    for (int c = std::max(topLeft.column(), 0); c <= toColumn; ++c) refreshCell(r, c);
}

void WTableView::onHeaderDataChanged(Orientation orientation, int, int) {
  if (orientation == Horizontal) refreshHeader();
}

// Rows that change only below the rendered window leave the rendered rows where they are.
void WTableView::onRowsInserted(const WModelIndex& parent, int first, int) {
  if (parent.isValid()) return;
  // A change at or above the last rendered row shifts rendered rows, so all are rebuilt; otherwise
  // only the canvas height and the window are updated.
  if (!rows_.empty() && first <= lastRow()) {
    rebuildRows();
  } else {
    setSize(canvas_, totalWidthPx(), rowCount() * rowHeightPx());
    syncWindow();
  }
}

void WTableView::onRowsRemoved(const WModelIndex& parent, int first, int last) {
  // Removal affects the rendered rows the same way insertion does.
  onRowsInserted(parent, first, last);
}

void WTableView::onColumnsChanged() {
  refreshHeader();
  rebuildRows();
}

// A layout change such as a sort moves rows under every strip, so all are rebuilt.
void WTableView::onLayoutChanged() { rebuildRows(); }

// ---- rendering -----------------------------------------------------------------------------

void WTableView::setClientViewport(int scrollTop, int viewportHeight) {
  // Negative scroll positions count as 0.
  scrollTop_ = std::max(0, scrollTop);
  if (viewportHeight > 0) clientHeight_ = viewportHeight;  // 0 while hidden: keep the last
  syncWindow();
}

void WTableView::fillDomElement(web::DomElement& element) const {
  element.setTag("div");
  fillCommonAttributes(element);
  const std::string* own = element.attribute("class");
  // The view's fixed classes come first, followed by any class attribute the common attributes
  // already set.
  element.setAttribute("class", "Wt-itemview Wt-tableview" + (own ? " " + *own : std::string()));
  element.setAttribute("data-wt-scroll", "1");
  element.addChild(header_);
  element.addChild(canvas_);
}

}  // namespace Wt
