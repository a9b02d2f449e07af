/*
 * Renders one strip as a container whose style carries its line height in pixels and, when placed,
 * its absolute top; setLineHeight repaints attributes only when the value actually changes.
 */
#include "models/TableViewStrip.h"

#include <string>

#include "web/DomElement.h"

namespace Wt {
namespace models {

TableViewStrip::TableViewStrip(int top, int lineHeight) : top_(top), lineHeight_(lineHeight) {}

void TableViewStrip::setLineHeight(int lineHeight) {
  if (lineHeight == lineHeight_) return;
  lineHeight_ = lineHeight;
  repaint(RepaintAttributes);
}

void TableViewStrip::fillDomElement(web::DomElement& element) const {
  WContainerWidget::fillDomElement(element);
  if (top_ >= 0) element.addStyle("top", std::to_string(top_) + "px");
  element.addStyle("line-height", std::to_string(lineHeight_) + "px");
}

}  // namespace models
}  // namespace Wt
