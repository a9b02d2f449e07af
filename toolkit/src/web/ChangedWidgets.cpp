#include "web/ChangedWidgets.h"

#include <algorithm>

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

// Appends the child indices from the top down, the top itself first (0 for the root, 1 for the
// toolkit's own root): comparing two such runs orders widgets as a walk from the root over each
// widget's children meets them.
void appendTreePosition(const WWidget* widget, const WWidget* root,
                        std::vector<std::size_t>& positions) {
  const std::size_t begin = positions.size();
  const WWidget* node = widget;
  for (const WWidget* parent = node->parent(); parent; node = parent, parent = node->parent()) {
    const std::vector<WWidget*>& siblings = parent->childWidgets();
    positions.push_back(std::find(siblings.begin(), siblings.end(), node) - siblings.begin());
  }
  positions.push_back(node == root ? 0 : 1);
  std::reverse(positions.begin() + begin, positions.end());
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
  // Every position in one buffer: ordering costs no allocation per widget.
  struct Placed {
    std::size_t begin, end;
    WWidget* widget;
  };
  std::vector<std::size_t> positions;
  positions.reserve(result.size() * 8);
  std::vector<Placed> placed;
  placed.reserve(result.size());
  for (WWidget* widget : result) {
    const std::size_t begin = positions.size();
    appendTreePosition(widget, root, positions);
    placed.push_back(Placed{begin, positions.size(), widget});
  }
  const auto at = [&positions](std::size_t i) { return positions.begin() + i; };
  std::sort(placed.begin(), placed.end(), [&at](const Placed& a, const Placed& b) {
    return std::lexicographical_compare(at(a.begin), at(a.end), at(b.begin), at(b.end));
  });
  for (std::size_t i = 0; i < result.size(); ++i) result[i] = placed[i].widget;
  return result;
}

}  // namespace web
}  // namespace Wt
