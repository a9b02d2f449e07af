/*
 * Implements an anchor as an inline container rendered as <a>. It holds an optional text child and
 * image child, and childWidgetRemoved forgets either one when it goes. An internal-path link is
 * rendered as a relative, percent-encoded href plus a data-wt-path attribute with the cleaned
 * path. Any other non-null link uses its URL, and a null link leaves no href.
 */
#include <Wt/WAnchor>

#include <cctype>

#include <Wt/WImage>
#include <Wt/WText>

#include "web/ApplicationImpl.h"
#include "web/DomElement.h"

namespace Wt {

namespace {

bool isUnreservedInPath(unsigned char c) {
  // '%' counts as allowed, so escapes already in the path pass through unchanged instead of being
  // encoded again.
  return std::isalnum(c) || std::string("-._~/!$&'()*+,;=:@%").find(static_cast<char>(c)) !=
                                std::string::npos;
}

// "/menu_help" → "menu_help": relative to the page's <base href>, the deployment path. A first
// segment with a colon would read as a URL scheme, so it is anchored with "./". Whatever the
// path, the href never starts with "/": "//host/x" would name another site.
std::string internalPathHref(const std::string& internalPath) {
  std::string href;
  for (unsigned char c : web::ApplicationImpl::cleanInternalPath(internalPath).substr(1)) {
    if (isUnreservedInPath(c)) {
      href += static_cast<char>(c);
    } else {
      static const char* const hex = "0123456789ABCDEF";
      href += '%';
      // Each other byte becomes %XX in upper-case hex, e.g. a space (0x20) becomes "%20".
      href += hex[c >> 4];
      href += hex[c & 0xF];
    }
  }
  const std::size_t colon = href.find(':');
  // "/a:b" gives "./a:b", while "/x/a:b" is left alone because its colon follows a slash. With no
  // slash, find returns npos, so any colon counts, and "/" gives "./".
  if (href.empty() || (colon != std::string::npos && colon < href.find('/')))
    href = "./" + href;
  return href;
}

}  // namespace

WAnchor::WAnchor(WContainerWidget* parent) : WContainerWidget(parent) { setInline(true); }

WAnchor::WAnchor(const WLink& link, WContainerWidget* parent) : WAnchor(parent) {
  link_ = link;
}

WAnchor::WAnchor(const WLink& link, const WString& text, WContainerWidget* parent)
    : WAnchor(link, parent) {
  setText(text);
}

WAnchor::WAnchor(const WLink& link, WImage* image, WContainerWidget* parent)
    : WAnchor(link, parent) {
  setImage(image);
}

WAnchor::~WAnchor() = default;

void WAnchor::setLink(const WLink& link) {
  if (link == link_) return;
  link_ = link;
  // The href or data-wt-path must change in the browser, so an attributes repaint is enough.
  repaint(RepaintAttributes);
}

void WAnchor::setText(const WString& text) {
  if (text_) {
    text_->setText(text);
    return;
  }
  text_ = new WText(text);
  // The text is always the first child.
  insertWidget(0, text_);
}

WString WAnchor::text() const { return text_ ? text_->text() : WString(); }

void WAnchor::setImage(WImage* image) {
  // The previous image is deleted, and childWidgetRemoved clears image_ if it runs during that
  // deletion.
  delete image_;
  image_ = image;
  // The image goes right after the text, or first when there is no text.
  if (image_) insertWidget(text_ ? 1 : 0, image_);
}

void WAnchor::childWidgetRemoved(WWidget* child) {
  if (child == text_) text_ = nullptr;
  if (child == image_) image_ = nullptr;
  WContainerWidget::childWidgetRemoved(child);
}

void WAnchor::fillDomElement(web::DomElement& element) const {
  WContainerWidget::fillDomElement(element);
  element.setTag("a");
  if (link_.type() == WLink::InternalPath) {
    const std::string path =
        web::ApplicationImpl::cleanInternalPath(link_.internalPath().toUTF8());
    element.setAttribute("href", internalPathHref(path));
    element.setAttribute("data-wt-path", path);
  } else if (!link_.isNull()) {
    element.setAttribute("href", link_.url());
  }
}

}  // namespace Wt
