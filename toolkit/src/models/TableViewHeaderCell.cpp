/*
 * Implements a column header cell of a table view. It holds a title and a sort state, and repaints
 * its content only when either one actually changes. It renders as a div with the title text and,
 * when sorted, a span for the arrow.
 */
#include "models/TableViewHeaderCell.h"

#include "web/DomElement.h"

namespace Wt {
namespace models {

TableViewHeaderCell::TableViewHeaderCell(const WString& title, bool sortable)
    : title_(title), sortable_(sortable) {
  setStyleClass(sortable ? "Wt-tv-hc Wt-tv-sortable" : "Wt-tv-hc");
}

void TableViewHeaderCell::setTitle(const WString& title) {
  if (title == title_) return;
  title_ = title;
  repaint(RepaintContent);
}

void TableViewHeaderCell::setSortIndicator(SortIndicator indicator) {
  if (indicator == indicator_) return;
  indicator_ = indicator;
  repaint(RepaintContent);
}

void TableViewHeaderCell::refresh() {
  // Only a title that is not a literal is looked up again; its content repaints only if that
  // lookup changed it, and the base refresh always runs after.
  if (!title_.literal() && title_.refresh()) repaint(RepaintContent);
  WInteractWidget::refresh();
}

void TableViewHeaderCell::fillDomElement(web::DomElement& element) const {
  element.setTag("div");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  element.addText(title_.toUTF8());
  if (indicator_ != NotSorted) {
    web::DomElement& arrow = element.addElement("span");
    arrow.setAttribute("class", indicator_ == SortedAscending ? "Wt-tv-sort Wt-tv-sort-asc"
                                                              : "Wt-tv-sort Wt-tv-sort-desc");
  }
}

}  // namespace models
}  // namespace Wt
