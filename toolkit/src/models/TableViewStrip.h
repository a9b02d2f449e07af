// One horizontal band of a table view: its header, or one rendered row of the body.
#ifndef WT_MODELS_TABLE_VIEW_STRIP_H_
#define WT_MODELS_TABLE_VIEW_STRIP_H_

#include <Wt/WContainerWidget>

namespace Wt {
namespace models {

class TableViewStrip : public WContainerWidget {
 public:
  //! \p top in pixels places the strip absolutely in its parent; -1 leaves it in the flow.
  TableViewStrip(int top, int lineHeight);

  void setLineHeight(int lineHeight);
  void fillDomElement(web::DomElement& element) const override;

 private:
  int top_;
  int lineHeight_;
};

}  // namespace models
}  // namespace Wt

#endif  // WT_MODELS_TABLE_VIEW_STRIP_H_
