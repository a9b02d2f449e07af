/*
 * An inline text widget that renders as a span, or as a div when it is not inline, showing its
 * text in the chosen format, XHTMLText by default. checkText records whether the text has to fall
 * back to plain text, and setText and setTextFormat return false in that case.
 */
#include <Wt/WText>

#include "web/DomElement.h"
#include "widgets/XhtmlFragment.h"

namespace Wt {

WText::WText(WContainerWidget* parent) : WInteractWidget(parent) { setInline(true); }

WText::WText(const WString& text, WContainerWidget* parent) : WText(text, XHTMLText, parent) {}

WText::WText(const WString& text, TextFormat textFormat, WContainerWidget* parent)
    : WInteractWidget(parent), text_(text), textFormat_(textFormat) {
  setInline(true);
  checkText();
}

WText::~WText() = default;

bool WText::setText(const WString& text) {
  text_ = text;
  repaint(RepaintContent);
  // Returns false when the text will be shown as plain text instead of the requested format.
  return checkText();
}

bool WText::setTextFormat(TextFormat format) {
  textFormat_ = format;
  repaint(RepaintContent);
  return checkText();
}

bool WText::checkText() {
  escaped_ = widgets::XhtmlFragment::fallsBackToPlainText(text_, textFormat_);
  return !escaped_;
}

void WText::refresh() {
  // Only localized text can change on refresh.
  if (!text_.literal() && text_.refresh()) repaint(RepaintContent);
  WInteractWidget::refresh();
}

void WText::fillDomElement(web::DomElement& element) const {
  element.setTag(isInline() ? "span" : "div");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  widgets::XhtmlFragment::appendFormatted(element, text_, escaped_ ? PlainText : textFormat_);
}

}  // namespace Wt
