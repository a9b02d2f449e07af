#include <Wt/WWidget>

#include <algorithm>
#include <sstream>

#include <Wt/WContainerWidget>

#include "web/DomElement.h"

namespace Wt {

namespace {

std::vector<std::string> splitClasses(const std::string& list) {
  std::vector<std::string> result;
  std::istringstream in(list);
  std::string cls;
  while (in >> cls) result.push_back(cls);
  return result;
}

bool containsClass(const std::string& list, const std::string& cls) {
  const auto classes = splitClasses(list);
  return std::find(classes.begin(), classes.end(), cls) != classes.end();
}

const char* const kMarginProperties[4] = {"margin-top", "margin-right", "margin-bottom",
                                          "margin-left"};
const Side kMarginSides[4] = {Top, Right, Bottom, Left};

}  // namespace

WWidget::WWidget(WContainerWidget* parent) : WObject(nullptr) {
  if (parent) parent->addWidget(this);
}

WWidget::~WWidget() {
  detachFromParent();
  // Child widgets go before the child objects that ~WObject deletes.
  while (!children_.empty()) delete children_.front();
}

void WWidget::detachFromParent() {
  if (parentWidget_) parentWidget_->removeChildWidget(this);
}

const std::string WWidget::id() const {
  return customId_.empty() ? WObject::id() : customId_;
}

void WWidget::setId(const std::string& id) {
  customId_ = id;
  repaint(RepaintAttributes);
}

void WWidget::setStyleClass(const WString& styleClass) {
  styleClass_ = styleClass.toUTF8();
  repaint(RepaintAttributes);
}

void WWidget::setStyleClass(const char* styleClass) { setStyleClass(WString::fromUTF8(styleClass)); }

WString WWidget::styleClass() const { return WString::fromUTF8(styleClass_); }

void WWidget::addStyleClass(const WString& styleClass, bool force) {
  std::string updated = styleClass_;
  for (const std::string& cls : splitClasses(styleClass.toUTF8())) {
    if (containsClass(updated, cls)) continue;
    if (!updated.empty()) updated += ' ';
    updated += cls;
  }
  if (updated != styleClass_ || force) {
    styleClass_ = updated;
    repaint(RepaintAttributes);
  }
}

void WWidget::addStyleClass(const char* styleClass, bool force) {
  addStyleClass(WString::fromUTF8(styleClass), force);
}

void WWidget::removeStyleClass(const WString& styleClass, bool force) {
  const auto removed = splitClasses(styleClass.toUTF8());
  std::string updated;
  for (const std::string& cls : splitClasses(styleClass_)) {
    if (std::find(removed.begin(), removed.end(), cls) != removed.end()) continue;
    if (!updated.empty()) updated += ' ';
    updated += cls;
  }
  if (updated != styleClass_ || force) {
    styleClass_ = updated;
    repaint(RepaintAttributes);
  }
}

void WWidget::removeStyleClass(const char* styleClass, bool force) {
  removeStyleClass(WString::fromUTF8(styleClass), force);
}

void WWidget::toggleStyleClass(const WString& styleClass, bool add, bool force) {
  if (add)
    addStyleClass(styleClass, force);
  else
    removeStyleClass(styleClass, force);
}

bool WWidget::hasStyleClass(const WString& styleClass) const {
  return containsClass(styleClass_, styleClass.toUTF8());
}

void WWidget::setAttributeValue(const std::string& name, const WString& value) {
  for (auto& a : attributes_)
    if (a.first == name) {
      a.second = value;
      repaint(RepaintAttributes);
      return;
    }
  attributes_.emplace_back(name, value);
  repaint(RepaintAttributes);
}

WString WWidget::attributeValue(const std::string& name) const {
  for (const auto& a : attributes_)
    if (a.first == name) return a.second;
  return WString();
}

void WWidget::resize(const WLength& width, const WLength& height) {
  width_ = width;
  height_ = height;
  repaint(RepaintAttributes);
}

void WWidget::setWidth(const WLength& width) { resize(width, this->height()); }

void WWidget::setHeight(const WLength& height) { resize(this->width(), height); }

void WWidget::setMargin(const WLength& margin, WFlags<Side> sides) {
  for (int i = 0; i < 4; ++i)
    if (sides & kMarginSides[i]) {
      margins_[i] = margin;
      marginsSet_ |= 1 << i;
    }
  repaint(RepaintAttributes);
}

WLength WWidget::margin(Side side) const {
  for (int i = 0; i < 4; ++i)
    if (kMarginSides[i] == side) return (marginsSet_ & (1 << i)) ? margins_[i] : WLength(0);
  return WLength(0);
}

void WWidget::setSelectable(bool selectable) {
  selectable_ = selectable ? 1 : 0;
  repaint(RepaintAttributes);
}

void WWidget::setHidden(bool hidden, const WAnimation& animation) {
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  showAnimation_ = (!hidden && rendered_) ? animation : WAnimation();
  repaint(RepaintAttributes);
}

bool WWidget::isVisible() const {
  for (const WWidget* w = this; w; w = w->parentWidget_)
    if (w->hidden_) return false;
  return true;
}

void WWidget::setInline(bool isInline) {
  inline_ = isInline;
  repaint(RepaintAttributes);
}

void WWidget::setToolTip(const WString& text) {
  toolTip_ = text;
  repaint(RepaintAttributes);
}

void WWidget::refresh() {
  if (!toolTip_.literal() && toolTip_.refresh()) repaint(RepaintAttributes);
  bool attributesChanged = false;
  for (auto& a : attributes_)
    if (!a.second.literal() && a.second.refresh()) attributesChanged = true;
  if (attributesChanged) repaint(RepaintAttributes);
  // Children may be deleted by a refresh (a template re-laid out): iterate over a copy.
  const std::vector<WWidget*> children = children_;
  for (WWidget* child : children) child->refresh();
}

WString WWidget::tr(const char* key) { return WString::tr(key); }

WString WWidget::tr(const std::string& key) { return WString::tr(key); }

void WWidget::fillDomElement(web::DomElement& element) {
  element.setTag("div");
  fillCommonAttributes(element);
  for (WWidget* child : children_) element.addChild(child);
}

void WWidget::fillCommonAttributes(web::DomElement& element) const {
  element.setAttribute("id", id());
  if (!styleClass_.empty()) element.setAttribute("class", styleClass_);
  if (!toolTip_.empty()) element.setAttribute("title", toolTip_.toUTF8());
  for (const auto& a : attributes_)
    if (a.first != "id") element.setAttribute(a.first, a.second.toUTF8());
  if (!width_.isAuto()) element.addStyle("width", width_.cssText());
  if (!height_.isAuto()) element.addStyle("height", height_.cssText());
  for (int i = 0; i < 4; ++i)
    if (marginsSet_ & (1 << i)) element.addStyle(kMarginProperties[i], margins_[i].cssText());
  if (selectable_ == 0) element.addStyle("user-select", "none");
  if (selectable_ == 1) element.addStyle("user-select", "text");
  if (hidden_) element.addStyle("display", "none");
  if (!hidden_ && !showAnimation_.empty() && (showAnimation_.effects() & WAnimation::Fade)) {
    element.addStyle("animation", "Wt-fade-in " + std::to_string(showAnimation_.duration()) +
                                      "ms linear");
    showAnimation_ = WAnimation();
  }
}

void WWidget::repaint(int flags) { repaintFlags_ |= flags; }

void WWidget::setClientMediaState(bool, int) {}

void WWidget::handleClientSignal(const std::string&) {}

void WWidget::setClientViewport(int, int) {}

void WWidget::addChildWidget(WWidget* child, int index) {
  if (!child || child == this) return;
  if (child->parentWidget_) child->parentWidget_->removeChildWidget(child);
  child->setRendered(false);
  if (index < 0 || index > static_cast<int>(children_.size()))
    children_.push_back(child);
  else
    children_.insert(children_.begin() + index, child);
  child->parentWidget_ = this;
  repaint(RepaintChildren);
}

void WWidget::removeChildWidget(WWidget* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parentWidget_ = nullptr;
  child->setRendered(false);
  repaint(RepaintChildren);
  childWidgetRemoved(child);
}

void WWidget::setRendered(bool rendered) {
  rendered_ = rendered;
  if (!rendered) {
    repaintFlags_ = 0;
    renderedChildIds_.clear();
    for (WWidget* child : children_) child->setRendered(false);
  }
}

}  // namespace Wt
