/*
 * Base of all widgets. It keeps the parent link and ordered children, style classes, visibility,
 * selectability and lazily allocated extras for rarely used settings: custom id, attributes, size,
 * margins, tool tip and show animation. repaint, markSent and forgetChanges track changes
 * together: a rendered widget with pending repaint flags sits in the application's changed-widget
 * set, and each entry into or exit from that state adds or removes it. addChildWidget and
 * removeChildWidget keep the parent links, mark moved subtrees unrendered, record the ids of
 * removed children and call childWidgetRemoved, so subclasses can drop their own references.
 */
#include <Wt/WWidget>

#include <algorithm>
#include <sstream>

#include <Wt/WContainerWidget>

#include "web/ApplicationImpl.h"
#include "web/DomElement.h"

namespace Wt {

namespace {

// Splits on any whitespace and drops empty entries: " a  b " gives "a" and "b".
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
// Same order as kMarginProperties; index i also stands for bit 1 << i in marginsSet.
const Side kMarginSides[4] = {Top, Right, Bottom, Left};

}  // namespace

// Created with no WObject parent; ownership comes from the widget parent instead.
WWidget::WWidget(WContainerWidget* parent) : WObject(nullptr) {
  if (parent) parent->addWidget(this);
}

WWidget::~WWidget() {
  // Leaves the parent first. Each deleted child then removes itself from children_ through
  // detachFromParent, so the loop below ends once all children are gone.
  detachFromParent();
  // Child widgets go before the child objects that ~WObject deletes.
  while (!children_.empty()) delete children_.front();
  // Last: a rendered widget without a parent (a root) records each child that leaves it.
  forgetChanges();
}

void WWidget::detachFromParent() {
  if (parentWidget_) parentWidget_->removeChildWidget(this);
}

WWidget::Extras& WWidget::extras() {
  // Allocated on first write only; readers check extras_ for null and fall back to defaults.
  if (!extras_) extras_ = std::make_unique<Extras>();
  return *extras_;
}

const std::string WWidget::id() const {
  return (extras_ && !extras_->customId.empty()) ? extras_->customId : WObject::id();
}

void WWidget::setId(const std::string& id) {
  extras().customId = id;
  repaint(RepaintAttributes);
  if (web::ApplicationImpl* impl = web::ApplicationImpl::current()) impl->ownerRenamed(*this);
}

void WWidget::setStyleClass(const WString& styleClass) {
  styleClass_ = styleClass.toUTF8();
  repaint(RepaintAttributes);
}

void WWidget::setStyleClass(const char* styleClass) { setStyleClass(WString::fromUTF8(styleClass)); }

WString WWidget::styleClass() const { return WString::fromUTF8(styleClass_); }

// Adds each new class once, keeping the order: "a b" plus "b c" gives "a b c". Repaints only on a
// change unless force is set.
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

// Removes every listed class: "a b c" minus "b" gives "a c". Runs of spaces in the old list are
// collapsed as well.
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
  repaint(RepaintAttributes);
  // extras() allocates on first use, so extras_ is non-null at the emplace below. An attribute of
  // the same name is replaced; otherwise a new one is appended.
  for (auto& a : extras().attributes)
    if (a.first == name) {
      a.second = value;
      return;
    }
  extras_->attributes.emplace_back(name, value);
}

WString WWidget::attributeValue(const std::string& name) const {
  if (extras_)
    for (const auto& a : extras_->attributes)
      if (a.first == name) return a.second;
  return WString();
}

void WWidget::resize(const WLength& width, const WLength& height) {
  extras().width = width;
  extras_->height = height;
  repaint(RepaintAttributes);
}

WLength WWidget::width() const { return extras_ ? extras_->width : WLength::Auto; }

WLength WWidget::height() const { return extras_ ? extras_->height : WLength::Auto; }

void WWidget::setWidth(const WLength& width) { resize(width, this->height()); }

void WWidget::setHeight(const WLength& height) { resize(this->width(), height); }

void WWidget::setMargin(const WLength& margin, WFlags<Side> sides) {
  Extras& e = extras();
  // The four lengths are allocated on the first margin. marginsSet tells which are set, since
  // unset margins read as 0.
  if (!e.margins) e.margins.reset(new WLength[4]);
  for (int i = 0; i < 4; ++i)
    if (sides & kMarginSides[i]) {
      e.margins[i] = margin;
      // Example: sides Top and Left set bits 1 and 8, giving marginsSet 9.
      e.marginsSet |= 1 << i;
    }
  repaint(RepaintAttributes);
}

WLength WWidget::margin(Side side) const {
  for (int i = 0; i < 4; ++i)
    if (kMarginSides[i] == side && extras_ && (extras_->marginsSet & (1 << i)))
      return extras_->margins[i];
  return WLength(0);
}

void WWidget::setSelectable(bool selectable) {
  selectable_ = selectable ? 1 : 0;
  repaint(RepaintAttributes);
}

void WWidget::setHidden(bool hidden, const WAnimation& animation) {
  // Unchanged visibility keeps any pending animation and triggers no repaint.
  if (hidden_ == hidden) return;
  hidden_ = hidden;
  // A show animation is kept only when a rendered widget is shown; hiding, or showing before the
  // first rendering, drops it.
  if (!hidden && rendered_ && !animation.empty())
    extras().showAnimation = animation;
  else if (extras_)
    extras_->showAnimation = WAnimation();
  repaint(RepaintAttributes);
}

bool WWidget::isVisible() const {
  // A widget is invisible when it or any ancestor is hidden.
  for (const WWidget* w = this; w; w = w->parentWidget_)
    if (w->hidden_) return false;
  return true;
}

void WWidget::setInline(bool isInline) {
  inline_ = isInline;
  repaint(RepaintAttributes);
}

void WWidget::setToolTip(const WString& text) {
  extras().toolTip = std::make_unique<WString>(text);
  repaint(RepaintAttributes);
}

WString WWidget::toolTip() const {
  return (extras_ && extras_->toolTip) ? *extras_->toolTip : WString();
}

void WWidget::refresh() {
  if (extras_) {
    WString* toolTip = extras_->toolTip.get();
    bool changed = toolTip && !toolTip->literal() && toolTip->refresh();
    for (auto& a : extras_->attributes)
      if (!a.second.literal() && a.second.refresh()) changed = true;
    if (changed) repaint(RepaintAttributes);
  }
  // Children may be deleted by a refresh (a template re-laid out): iterate over a copy.
  const std::vector<WWidget*> children = children_;
  for (WWidget* child : children) child->refresh();
}

WString WWidget::tr(const char* key) { return WString::tr(key); }

WString WWidget::tr(const std::string& key) { return WString::tr(key); }

void WWidget::fillDomElement(web::DomElement& element) const {
  element.setTag("div");
  fillCommonAttributes(element);
  for (WWidget* child : children_) element.addChild(child);
}

void WWidget::fillCommonAttributes(web::DomElement& element) const {
  element.setAttribute("id", id());
  if (!styleClass_.empty()) element.setAttribute("class", styleClass_);
  if (extras_) fillExtraAttributes(element);
  // Any selectable_ value other than 0 or 1 adds no user-select style.
  if (selectable_ == 0) element.addStyle("user-select", "none");
  if (selectable_ == 1) element.addStyle("user-select", "text");
  if (hidden_) element.addStyle("display", "none");
}

void WWidget::fillExtraAttributes(web::DomElement& element) const {
  const Extras& e = *extras_;
  if (e.toolTip && !e.toolTip->empty()) element.setAttribute("title", e.toolTip->toUTF8());
  for (const auto& a : e.attributes)
    if (a.first != "id") element.setAttribute(a.first, a.second.toUTF8());
  if (!e.width.isAuto()) element.addStyle("width", e.width.cssText());
  if (!e.height.isAuto()) element.addStyle("height", e.height.cssText());
  for (int i = 0; i < 4; ++i)
    if (e.marginsSet & (1 << i)) element.addStyle(kMarginProperties[i], e.margins[i].cssText());
  // The fade plays once, with the first rendering after the widget was shown (markSent()).
  if (!hidden_ && !e.showAnimation.empty() && (e.showAnimation.effects() & WAnimation::Fade))
    element.addStyle("animation", "Wt-fade-in " + std::to_string(e.showAnimation.duration()) +
                                      "ms linear");
}

void WWidget::repaint(int flags) {
  // Only the first flag after a clean state adds the widget, so it enters the set once per round.
  const bool pending = repaintFlags_ != 0;
  repaintFlags_ |= static_cast<unsigned char>(flags);
  // Only what the browser has can change for it; a new widget goes with its parent's change.
  if (rendered_ && !pending && repaintFlags_ != 0)
    if (web::ApplicationImpl* impl = web::ApplicationImpl::current())
      impl->changedWidgets().add(*this);
}

void WWidget::markSent() {
  forgetChanges();
  rendered_ = true;
  if (extras_ && !hidden_) extras_->showAnimation = WAnimation();
}

void WWidget::forgetChanges() {
  // Such a widget is in the set (see repaint()); any other one is not.
  if (rendered_ && repaintFlags_ != 0)
    if (web::ApplicationImpl* impl = web::ApplicationImpl::current())
      impl->changedWidgets().remove(*this);
  repaintFlags_ = 0;
  removedChildIds_.clear();
}

void WWidget::addChildWidget(WWidget* child, int index) {
  // Null and this widget itself are ignored.
  if (!child || child == this) return;
  // Reparenting removes the child from its old parent, which records the removal there.
  if (child->parentWidget_) child->parentWidget_->removeChildWidget(child);
  // The child and its subtree will be sent again in full as part of this widget's next rendering.
  child->markUnrendered();
  // An index out of range appends.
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
  // Only a rendered child of a rendered DOM container exists in the browser and needs an explicit
  // removal.
  if (child->rendered_ && rendered_ && isDomContainer()) removedChildIds_.push_back(child->id());
  child->markUnrendered();
  repaint(RepaintChildren);
  // Runs last, so overrides see the child already detached and unrendered.
  childWidgetRemoved(child);
}

void WWidget::markUnrendered() {
  // forgetChanges runs while rendered_ still says whether the widget can be in the changed set.
  // The recursion leaves no descendant in that set or marked as rendered.
  forgetChanges();
  rendered_ = false;
  for (WWidget* child : children_) child->markUnrendered();
}

}  // namespace Wt
