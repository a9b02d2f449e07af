// Base of the page's content views: a plain container that carries the view's style class.
#ifndef TESMOR_ZUV_QORV_CONTROLS_WIDGET_H_
#define TESMOR_ZUV_QORV_CONTROLS_WIDGET_H_

#include <string>

#include <Wt/WContainerWidget>

namespace Tesmor::Zuv::Qorv {

class ControlsWidget : public Wt::WContainerWidget {
 public:
  virtual ~ControlsWidget();

 protected:
  // An empty styleClass leaves the view without a class of its own; force is handed on to
  // addStyleClass.
  ControlsWidget(const std::string& styleClass, bool force);
};

}  // namespace Tesmor::Zuv::Qorv

#endif  // TESMOR_ZUV_QORV_CONTROLS_WIDGET_H_
