#include <Wt/WInteractWidget>

#include "web/DomElement.h"

namespace Wt {

WInteractWidget::WInteractWidget(WContainerWidget* parent) : WWidget(parent) {}

WInteractWidget::~WInteractWidget() = default;

EventSignal<WMouseEvent>& WInteractWidget::clicked() {
  if (!clicked_) {
    clicked_ = std::make_unique<EventSignal<WMouseEvent>>("click", this);
    // The browser reports clicks only for elements that say the server listens.
    clicked_->setConnectHook([this] { repaint(RepaintAttributes); });
  }
  return *clicked_;
}

void WInteractWidget::fillInteractAttributes(web::DomElement& element) const {
  if (clicked_ && clicked_->isConnected()) element.setAttribute("data-wt-click", "1");
}

}  // namespace Wt
