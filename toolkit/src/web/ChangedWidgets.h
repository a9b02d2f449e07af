// The widgets of one application that changed since the browser last saw them. An update is
// rendered from this set alone, so its cost follows what changed, not the size of the page.
#ifndef WT_WEB_CHANGED_WIDGETS_H_
#define WT_WEB_CHANGED_WIDGETS_H_

#include <unordered_set>
#include <vector>

namespace Wt {
class WWidget;

namespace web {

class ChangedWidgets {
 public:
  // A widget is here while it is rendered and has changes the browser has not had: it comes in
  // with its first change after being sent and leaves when it is sent again, leaves the page
  // or dies. So the set never holds a widget that is gone.
  void add(WWidget& widget) { widgets_.insert(&widget); }
  void remove(WWidget& widget);
  bool empty() const { return widgets_.empty(); }

  //! The widgets whose changes go to the browser as operations of their own: those in the page
  //! under one of the roots, except those inside a widget whose content is rendered anew (they
  //! come with it). In the order a walk from the root over each widget's children meets them,
  //! so parents come before their descendants.
  std::vector<WWidget*> inRenderOrder(const WWidget* root, const WWidget* domRoot) const;

 private:
  std::unordered_set<WWidget*> widgets_;
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_CHANGED_WIDGETS_H_
