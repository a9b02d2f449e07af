#include "web/ChangedWidgets.h"

#include <algorithm>
#include <utility>

#include <Wt/WWidget>

namespace Wt {
namespace web {

namespace {

// Rendered, as is every ancestor up to one of the roots, and no ancestor's content is rendered
// anew (which would carry this widget's element as it is now).
bool rendersOwnChanges(const WWidget* widget, const WWidget* root, const WWidget* domRoot) {
  const WWidget* node = widget;
  for (;; node = node->parent()) {
    if (!node->isRendered()) return false;
    if (node != widget && (node->repaintFlags() & RepaintContent)) return false;
    if (!node->parent()) break;
  }
  return node == root || node == domRoot;
}

// The child indices from the top down; comparing two of them orders widgets as a walk from the
// root over the children, in order, meets them.
std::vector<std::size_t> treePosition(const WWidget* widget, const WWidget* root) {
  std::vector<std::size_t> position;
  const WWidget* node = widget;
  for (const WWidget* parent = node->parent(); parent; node = parent, parent = node->parent()) {
    const std::vector<WWidget*>& siblings = parent->childWidgets();
    position.push_back(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
  }
  position.push_back(node == root ? 0 : 1);
  std::reverse(position.begin(), position.end());
  return position;
}

}  // namespace

void ChangedWidgets::remove(WWidget& widget) {
  widgets_.erase(&widget);
  // Empty between requests, most of a session's life: its buckets would stay with every idle
  // session (a few hundred bytes) while making them again costs one allocation per update.
  if (widgets_.empty()) std::unordered_set<WWidget*>().swap(widgets_);
}

std::vector<WWidget*> ChangedWidgets::inRenderOrder(const WWidget* root,
                                                    const WWidget* domRoot) const {
  std::vector<WWidget*> result;
  for (WWidget* widget : widgets_)
    if (rendersOwnChanges(widget, root, domRoot)) result.push_back(widget);
  if (result.size() < 2) return result;
  std::vector<std::pair<std::vector<std::size_t>, WWidget*>> positioned;
  positioned.reserve(result.size());
  for (WWidget* widget : result) positioned.emplace_back(treePosition(widget, root), widget);
  std::sort(positioned.begin(), positioned.end());
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = positioned[i].second;
  return result;
}

}  // namespace web
}  // namespace Wt
