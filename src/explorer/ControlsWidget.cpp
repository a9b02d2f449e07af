/*
 * Constructs the common base of the content views, adding the given style class only when it is
 * not empty.
 */
#include "explorer/ControlsWidget.h"

#include <Wt/WString>

namespace Tesmor::Zuv::Qorv {

ControlsWidget::ControlsWidget(const std::string& styleClass, bool force)
  : Wt::WContainerWidget()
{
  if (!styleClass.empty())
    addStyleClass(Wt::WString(styleClass, Wt::LocalEncoding), force);
}

ControlsWidget::~ControlsWidget()
{
}

}  // namespace Tesmor::Zuv::Qorv
