/*
 * Keeps an ordered list of menu items, each rendered as a child of a ul, and optionally a stack
 * that shows the selected item's contents. Selection goes through select(index, changePath). That
 * call updates every item's "active" class, loads lazy contents and switches the stack, and it
 * emits the item's triggered() and itemSelected_ only when the current item changes. With internal
 * paths enabled, each item's link is basePath_ plus its path component, and application path
 * changes come back through handleInternalPathChange, which maps the path to the longest matching
 * item with itemForPath. itemPathChanged has to run after any change to an item's path, its label
 * or the base path.
 */
#include <Wt/WMenu>

#include <algorithm>

#include <Wt/WApplication>
#include <Wt/WStackedWidget>

#include "web/DomElement.h"

namespace Wt {

namespace {

// Forces a leading and a trailing "/": "docs" becomes "/docs/", "/docs/" stays as it is, and an
// empty path becomes "/".
std::string normalizedBasePath(const std::string& path) {
  std::string result = path;
  if (result.empty() || result.front() != '/') result.insert(result.begin(), '/');
  if (result.back() != '/') result += '/';
  return result;
}

// A path component matches the sub-path it is a prefix of, up to a "/" boundary; the empty
// component matches every sub-path.
bool componentMatches(const std::string& component, const std::string& subPath) {
  // Example: "api" matches "api" and "api/x" but not "apix", and "api/" matches "api/x" through
  // the trailing-slash test. A subPath shorter than the component fails the compare, so the index
  // in the last line is always in range.
  if (component.empty() || subPath == component) return true;
  if (subPath.compare(0, component.size(), component) != 0) return false;
  return component.back() == '/' || subPath[component.size()] == '/';
}

}  // namespace

WMenu::WMenu(WContainerWidget* parent) : WMenu(nullptr, parent) {}

WMenu::WMenu(WStackedWidget* contentsStack, WContainerWidget* parent)
    : WWidget(parent), contentsStack_(contentsStack) {}

WMenu::~WMenu() = default;

WMenuItem* WMenu::addItem(const WString& label, WWidget* contents,
                          WMenuItem::LoadPolicy policy) {
  WMenuItem* item = new WMenuItem(label, contents, policy);
  addItem(item);
  return item;
}

void WMenu::addItem(WMenuItem* item) { insertItem(count(), item); }

void WMenu::insertItem(int index, WMenuItem* item) {
  // Out-of-range indexes append or prepend instead of failing, which is why addItem can pass
  // count().
  index = std::clamp(index, 0, count());
  items_.insert(items_.begin() + index, item);
  item->menu_ = this;
  addChildWidget(item, index);
  repaint(RepaintContent);

  WWidget* contents = item->contents();
  if (contentsStack_ && contents) {
    contentsStack_->addWidget(contents);
    if (contentsStack_->count() == 1) {
      // The first contents are shown at once; nothing was selected before, so no signal.
      current_ = item;
      item->loadContents();
      contentsStack_->setCurrentWidget(contents);
    }
  }
  // Runs after the stack step, so a first item that just became current is drawn active.
  item->renderSelected(item == current_);
  // May select this item at once when the application is already at its path.
  itemPathChanged(item);
}

void WMenu::select(int index) { select(index, true); }

void WMenu::select(WMenuItem* item) { select(indexOf(item), true); }

// An index outside [0, count()) clears the selection: every item is drawn inactive, current_
// becomes null and nothing else happens.
void WMenu::select(int index, bool changePath) {
  WMenuItem* item = itemAt(index);
  WMenuItem* previous = current_;
  current_ = item;
  for (WMenuItem* i : items_) i->renderSelected(i == item);
  if (!item) return;

  WApplication* app = WApplication::instance();
  // changePath is false when the selection comes from the path itself, so the path is not set a
  // second time.
  if (changePath && internalPathEnabled_ && item->internalPathEnabled() && app)
    app->setInternalPath(basePath_ + item->pathComponent());
  item->loadContents();
  if (contentsStack_ && item->contents()) contentsStack_->setCurrentWidget(item->contents());

  // Selecting the current item again reloads and reshows it but emits nothing.
  if (item != previous) {
    item->triggered().emit(item);
    itemSelected_.emit(item);
  }
}

int WMenu::currentIndex() const { return indexOf(current_); }

WMenuItem* WMenu::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[index] : nullptr;
}

int WMenu::indexOf(WMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  // Returns -1 for null and for an item not in this menu.
  return item && it != items_.end() ? static_cast<int>(it - items_.begin()) : -1;
}

void WMenu::setInternalPathEnabled(const std::string& basePath) {
  WApplication* app = WApplication::instance();
  if (!app) return;
  internalPathEnabled_ = true;
  // Connects only once, so repeated calls do not handle one path change twice.
  if (!pathConnection_.connected())
    pathConnection_ = app->internalPathChanged().connect(this, &WMenu::handleInternalPathChange);
  // An empty basePath takes the application's current internal path as the base.
  setInternalBasePath(basePath.empty() ? app->internalPath() : basePath);
}

void WMenu::setInternalBasePath(const std::string& basePath) {
  basePath_ = normalizedBasePath(basePath);
  for (WMenuItem* item : items_) itemPathChanged(item);
}

// Keeps the item's link in step with its path, and selects it when the application is already
// at that path (a bookmark).
void WMenu::itemPathChanged(WMenuItem* item) {
  const bool withPath = internalPathEnabled_ && item->internalPathEnabled();
  // An empty link makes the item select itself on click instead (see setMenuLink).
  item->setMenuLink(withPath ? basePath_ + item->pathComponent() : std::string());
  WApplication* app = WApplication::instance();
  if (!withPath || !app) return;
  std::string subPath;
  if (itemForPath(app->internalPath(), subPath) == item) select(indexOf(item), false);
}

void WMenu::handleInternalPathChange(const std::string& path) {
  if (!internalPathEnabled_) return;
  std::string subPath;
  WMenuItem* item = itemForPath(path, subPath);
  if (item) {
    select(indexOf(item), false);
  } else if (!subPath.empty()) {
    if (WApplication* app = WApplication::instance())
      app->log("warning") << "WMenu: unknown path: '" << subPath << "'";
  }
}

// The item whose path component is the longest prefix of the path below the base path; 0 when
// the path is not below the base or no item matches. subPath receives the part below the base.
WMenuItem* WMenu::itemForPath(const std::string& path, std::string& subPath) const {
  subPath.clear();
  if (path + "/" == basePath_) {
    // The base path itself, written without its trailing "/".
  } else if (path.compare(0, basePath_.size(), basePath_) == 0) {
    subPath = path.substr(basePath_.size());
  } else {
    return nullptr;
  }
  // Example: base "/docs/" and path "/docs/api/x" give subPath "api/x"; items "api" and "api/x"
  // both match, and "api/x" wins as the longer one. An empty component also matches but loses to
  // any longer one, and on ties the first item is kept.
  WMenuItem* best = nullptr;
  std::size_t bestLength = 0;
  for (WMenuItem* item : items_) {
    // Hidden items and items without paths cannot be reached from a path.
    if (!item->internalPathEnabled() || item->isHidden()) continue;
    const std::string component = item->pathComponent();
    if (componentMatches(component, subPath) && (!best || component.size() > bestLength)) {
      best = item;
      bestLength = component.size();
    }
  }
  return best;
}

void WMenu::fillDomElement(web::DomElement& element) const {
  element.setTag("ul");
  fillCommonAttributes(element);
  for (WMenuItem* item : items_) element.addChild(item);
}

void WMenu::childWidgetRemoved(WWidget* child) {
  auto it = std::find(items_.begin(), items_.end(), child);
  if (it == items_.end()) return;
  items_.erase(it);
  // Ensures current_ never names an item that is no longer in the menu.
  if (current_ == child) current_ = nullptr;
  repaint(RepaintContent);
}

}  // namespace Wt
