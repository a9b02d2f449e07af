/*
 * A container that renders as a td and remembers its table, row and column; WTable creates it
 * without a parent and adopts it as a child.
 */
#include <Wt/WTableCell>

#include "web/DomElement.h"

namespace Wt {

WTableCell::WTableCell(WTable* table, int row, int column)
    : WContainerWidget(nullptr), table_(table), row_(row), column_(column) {}

WTableCell::~WTableCell() = default;

void WTableCell::fillDomElement(web::DomElement& element) const {
  WContainerWidget::fillDomElement(element);
  element.setTag("td");
}

}  // namespace Wt
