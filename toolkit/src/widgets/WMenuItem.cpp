/*
 * A menu item is a list entry (li) that wraps an anchor holding the label, plus the contents the
 * menu shows when the item is selected. With LazyLoading the menu's stack gets an empty
 * full-height container at once, and the real contents move into it on the first loadContents();
 * otherwise contents() hands out the contents themselves. The item calls its menu's
 * itemPathChanged whenever its path component or path enabling changes, and the menu answers
 * through setMenuLink.
 */
#include <Wt/WMenuItem>

#include <cctype>

#include <Wt/WAnchor>
#include <Wt/WLength>
#include <Wt/WLink>
#include <Wt/WMenu>

#include "web/DomElement.h"

namespace Wt {

WMenuItem::WMenuItem(const WString& label, WWidget* contents, LoadPolicy policy)
    : anchor_(new WAnchor()),
      contents_(contents),
      loadPolicy_(policy),
      contentsLoaded_(policy == PreLoading) {
  anchor_->setText(label);
  addWidget(anchor_);
  if (contents_ && loadPolicy_ == LazyLoading) {
    contentsContainer_ = new WContainerWidget();
    contentsContainer_->setHeight(WLength(100, WLength::Percentage));
    // The stack that will own the container may go before the item does.
    contentsContainer_->destroyed().connect(this, &WMenuItem::forgetContentsContainer);
  }
}

WMenuItem::~WMenuItem() {
  // Until loadContents() runs, the contents have no parent in the container and are deleted
  // together with the item.
  if (!contentsLoaded_) {
    delete contents_;
    // The container is the stack's once the item is in a menu; before that it is ours.
    if (contentsContainer_ && !contentsContainer_->parent()) delete contentsContainer_;
  }
}

void WMenuItem::setText(const WString& label) {
  anchor_->setText(label);
  // A custom component does not depend on the label, so only label-derived paths need refreshing.
  if (!customPathComponent_ && menu_) menu_->itemPathChanged(this);
}

WString WMenuItem::text() const { return anchor_->text(); }

void WMenuItem::setPathComponent(const std::string& path) {
  customPathComponent_ = true;
  pathComponent_ = path;
  if (menu_) menu_->itemPathChanged(this);
}

std::string WMenuItem::pathComponent() const {
  return customPathComponent_ ? pathComponent_ : defaultPathComponent(text());
}

std::string WMenuItem::defaultPathComponent(const WString& label) {
  // Example: "Get Started!" gives "get-started_". Each non-ASCII byte becomes "_", so a two-byte
  // UTF-8 letter gives "__". Localized labels use their key, so the path stays the same across
  // languages.
  std::string result = label.literal() ? label.toUTF8() : label.key();
  for (char& c : result) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x80 && std::isspace(u))
      c = '-';
    else if (u < 0x80 && std::isalnum(u))
      c = static_cast<char>(std::tolower(u));
    else
      c = '_';
  }
  return result;
}

void WMenuItem::setInternalPathEnabled(bool enabled) {
  internalPathEnabled_ = enabled;
  if (menu_) menu_->itemPathChanged(this);
}

WWidget* WMenuItem::contents() const {
  return loadPolicy_ == LazyLoading ? contentsContainer_ : contents_;
}

void WMenuItem::select() {
  if (menu_) menu_->select(this);
}

void WMenuItem::renderSelected(bool selected) { toggleStyleClass("active", selected); }

void WMenuItem::fillDomElement(web::DomElement& element) const {
  WContainerWidget::fillDomElement(element);
  element.setTag("li");
}

void WMenuItem::forgetContentsContainer() { contentsContainer_ = nullptr; }

void WMenuItem::loadContents() {
  // Moves the contents in only once; a null container also covers the case where the stack has
  // already deleted it.
  if (contentsLoaded_ || !contents_ || !contentsContainer_) return;
  contentsLoaded_ = true;
  contentsContainer_->addWidget(contents_);
}

// An internal path makes the item a bookmarkable link the browser follows by itself; without
// one, a click selects the item on the server.
void WMenuItem::setMenuLink(const std::string& internalPath) {
  // An empty path leaves a plain anchor whose click handler is connected only once; a path makes
  // the anchor a link and drops the click handler.
  if (internalPath.empty()) {
    anchor_->setLink(WLink());
    if (!clickConnection_.connected())
      clickConnection_ = anchor_->clicked().connect(this, &WMenuItem::select);
  } else {
    clickConnection_.disconnect();
    anchor_->setLink(WLink(WLink::InternalPath, internalPath));
  }
}

}  // namespace Wt
