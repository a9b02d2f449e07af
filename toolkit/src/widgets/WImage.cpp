/*
 * Implements an inline image rendered as <img>, with src from its link and an alt attribute that
 * is always present, possibly empty. Each setter marks the attributes for repaint. refresh
 * resolves a non-literal alternate text again and repaints only when that changed it.
 */
#include <Wt/WImage>

#include "web/DomElement.h"

namespace Wt {

WImage::WImage(WContainerWidget* parent) : WInteractWidget(parent) { setInline(true); }

WImage::WImage(const WLink& imageLink, WContainerWidget* parent)
    : WImage(imageLink, WString(), parent) {}

WImage::WImage(const WLink& imageLink, const WString& altText, WContainerWidget* parent)
    : WInteractWidget(parent), imageLink_(imageLink), alternateText_(altText) {
  setInline(true);
}

WImage::~WImage() = default;

void WImage::setImageLink(const WLink& link) {
  // An equal link causes no repaint, while setAlternateText repaints on every call.
  if (link == imageLink_) return;
  imageLink_ = link;
  repaint(RepaintAttributes);
}

void WImage::setAlternateText(const WString& text) {
  alternateText_ = text;
  repaint(RepaintAttributes);
}

void WImage::refresh() {
  if (!alternateText_.literal() && alternateText_.refresh()) repaint(RepaintAttributes);
  WInteractWidget::refresh();
}

void WImage::fillDomElement(web::DomElement& element) const {
  element.setTag("img");
  fillCommonAttributes(element);
  fillInteractAttributes(element);
  if (!imageLink_.isNull()) element.setAttribute("src", imageLink_.url());
  element.setAttribute("alt", alternateText_.toUTF8());
}

}  // namespace Wt
