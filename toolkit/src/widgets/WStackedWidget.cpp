/*
 * A container that shows at most one child, current_, and hides the others. The first child added
 * becomes current and later ones start hidden. setCurrentIndex and setCurrentWidget switch between
 * children, playing the transition animation only once the stack has been rendered.
 */
#include <Wt/WStackedWidget>

namespace Wt {

WStackedWidget::WStackedWidget(WContainerWidget* parent) : WContainerWidget(parent) {
  addStyleClass("Wt-stack");
}

WStackedWidget::~WStackedWidget() = default;

void WStackedWidget::addWidget(WWidget* widget) { insertWidget(count(), widget); }

void WStackedWidget::insertWidget(int index, WWidget* widget) {
  if (!widget) return;
  // Clearing current_ first lets a child that is moved within the stack become current and visible
  // again after it is reinserted.
  if (widget == current_) current_ = nullptr;  // moved within the stack
  WContainerWidget::insertWidget(index, widget);
  if (!current_) {
    current_ = widget;
    widget->setHidden(false);
  } else {
    widget->setHidden(true);
  }
}

int WStackedWidget::currentIndex() const { return current_ ? indexOf(current_) : -1; }

void WStackedWidget::setCurrentIndex(int index) {
  setCurrentIndex(index, animation_, autoReverse_);
}

void WStackedWidget::setCurrentIndex(int index, const WAnimation& animation, bool autoReverse) {
  WWidget* next = widget(index);
  // An invalid index, or the index of the current child, does nothing.
  if (!next || next == current_) return;
  // Slides would run reversed when going back (autoReverse); only fades are played here.
  for (WWidget* child : childWidgets())
    if (child != next) child->setHidden(true);
  current_ = next;
  next->setHidden(false, isRendered() ? animation : WAnimation());
}

void WStackedWidget::setCurrentWidget(WWidget* widget) { setCurrentIndex(indexOf(widget)); }

void WStackedWidget::setTransitionAnimation(const WAnimation& animation, bool autoReverse) {
  animation_ = animation;
  autoReverse_ = autoReverse;
  if (!animation.empty()) addStyleClass("Wt-animated");
}

void WStackedWidget::childWidgetRemoved(WWidget* child) {
  if (child == current_) {
    current_ = nullptr;
    // Removing the current child shows the first remaining one, without animation.
    if (count() > 0) setCurrentIndex(0, WAnimation());
  }
  WContainerWidget::childWidgetRemoved(child);
}

}  // namespace Wt
