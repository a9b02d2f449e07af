/*
 * A button widget that renders as an inline button element carrying its label; setText, and a
 * refresh that re-resolves a localized label, repaint the content.
 */
#include <Wt/WPushButton>

#include "web/DomElement.h"

namespace Wt {

WPushButton::WPushButton(WContainerWidget* parent) : WPushButton(WString(), parent) {}

WPushButton::WPushButton(const WString& text, WContainerWidget* parent)
    : WInteractWidget(parent), text_(text) {
  setInline(true);
}

WPushButton::~WPushButton() = default;

void WPushButton::setText(const WString& text) {
  text_ = text;
  repaint(RepaintContent);
}

void WPushButton::refresh() {
  if (!text_.literal() && text_.refresh()) repaint(RepaintContent);
  WInteractWidget::refresh();
}

void WPushButton::fillDomElement(web::DomElement& element) const {
  element.setTag("button");
  fillCommonAttributes(element);
  // Set explicitly because HTML buttons default to "submit", which would submit an enclosing form.
  element.setAttribute("type", "button");
  fillInteractAttributes(element);
  if (!text_.empty()) element.addText(text_.toUTF8());
}

}  // namespace Wt
