/*
 * A table whose cells are created on demand: elementAt grows a rectangular grid to cover the
 * requested position, with every row holding columnCount_ cells. A cell deleted by its user leaves
 * a null slot, which renders as an empty td until elementAt creates a new cell there.
 */
#include <Wt/WTable>

#include <algorithm>

#include "web/DomElement.h"

namespace Wt {

WTable::WTable(WContainerWidget* parent) : WInteractWidget(parent) {}

WTable::~WTable() = default;

WTableCell* WTable::elementAt(int row, int column) {
  // Negative positions return null and create nothing.
  if (row < 0 || column < 0) return nullptr;
  // Example: on an empty table, elementAt(2, 3) creates 3 rows of 4 cells, 12 cells in all.
  grow(row + 1, column + 1);
  WTableCell*& cell = cells_[row][column];
  if (!cell) {  // the cell was deleted by its user: a new one takes its place
    cell = new WTableCell(this, row, column);
    addChildWidget(cell);
    repaint(RepaintContent);
  }
  return cell;
}

void WTable::grow(int rows, int columns) {
  if (rows <= rowCount() && columns <= columnCount_) return;
  columnCount_ = std::max(columnCount_, columns);
  cells_.resize(std::max(rowCount(), rows));
  for (int r = 0; r < rowCount(); ++r)
    for (int c = static_cast<int>(cells_[r].size()); c < columnCount_; ++c) {
      WTableCell* cell = new WTableCell(this, r, c);
      cells_[r].push_back(cell);
      addChildWidget(cell);
    }
  // The rows are not one list of child elements: the whole inside is sent again.
  repaint(RepaintContent);
}

void WTable::childWidgetRemoved(WWidget* child) {
  for (auto& row : cells_)
    for (WTableCell*& cell : row)
      if (cell == child) {
        cell = nullptr;
        repaint(RepaintContent);
      }
}

void WTable::fillDomElement(web::DomElement& element) const {
  element.setTag("table");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  web::DomElement& body = element.addElement("tbody");
  for (const auto& row : cells_) {
    web::DomElement& tr = body.addElement("tr");
    for (WTableCell* cell : row) {
      if (cell)
        tr.addChild(cell);
      else
        tr.addElement("td");
    }
  }
}

}  // namespace Wt
