/*
 * Implements a container rendered as a <div> that lists its child widgets in order, with optional
 * padding per side. Children are added and removed through addChildWidget and removeChildWidget.
 * Padding is kept in a four-entry array allocated on first use and indexed top, right, bottom,
 * left, in step with the two tables below.
 */
#include <Wt/WContainerWidget>

#include "web/DomElement.h"

namespace Wt {

namespace {
const char* const kPaddingProperties[4] = {"padding-top", "padding-right", "padding-bottom",
                                           "padding-left"};
const Side kPaddingSides[4] = {Top, Right, Bottom, Left};
}  // namespace

WContainerWidget::WContainerWidget(WContainerWidget* parent) : WInteractWidget(parent) {}

WContainerWidget::~WContainerWidget() = default;

void WContainerWidget::addWidget(WWidget* widget) { addChildWidget(widget); }

void WContainerWidget::insertWidget(int index, WWidget* widget) {
  addChildWidget(widget, index);
}

void WContainerWidget::insertBefore(WWidget* widget, WWidget* before) {
  const int index = indexOf(before);
  addChildWidget(widget, index);
}

void WContainerWidget::removeWidget(WWidget* widget) {
  // A null widget, or one with another parent, is ignored.
  if (widget && widget->parent() == this) removeChildWidget(widget);
}

void WContainerWidget::clear() {
  while (!childWidgets().empty()) delete childWidgets().front();
}

int WContainerWidget::count() const { return static_cast<int>(childWidgets().size()); }

WWidget* WContainerWidget::widget(int index) const {
  // An index out of range gives null rather than failing.
  if (index < 0 || index >= count()) return nullptr;
  return childWidgets()[index];
}

int WContainerWidget::indexOf(WWidget* widget) const {
  for (int i = 0; i < count(); ++i)
    if (childWidgets()[i] == widget) return i;
  return -1;
}

void WContainerWidget::setPadding(const WLength& padding, WFlags<Side> sides) {
  if (!padding_) padding_.reset(new WLength[4]);
  for (int i = 0; i < 4; ++i)
    if (sides & kPaddingSides[i]) padding_[i] = padding;
  repaint(RepaintAttributes);
}

void WContainerWidget::fillDomElement(web::DomElement& element) const {
  element.setTag("div");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  for (int i = 0; padding_ && i < 4; ++i)
    if (!padding_[i].isAuto()) element.addStyle(kPaddingProperties[i], padding_[i].cssText());
  for (WWidget* child : childWidgets()) element.addChild(child);
}

void WContainerWidget::childWidgetRemoved(WWidget*) {}

}  // namespace Wt
