/*
 * Play and stop icons of a Play cell remember their delegate and, when destroyed, clear that
 * delegate's active icon if it points at them.
 */
#include "explorer/TesmorImage.h"

#include <Wt/WContainerWidget>
#include <Wt/WLink>

#include "explorer/TesmorItemDelegate.h"

namespace Tesmor::Zuv::Qorv {

TesmorImage::TesmorImage(TesmorItemDelegate* delegate, const Wt::WLink& imageLink,
                         Wt::WContainerWidget* parent)
  : Wt::WImage(imageLink, parent),
    delegate_(delegate)
{
}

TesmorImage::~TesmorImage()
{
  if (delegate_ && delegate_->activeImage_ == this)
    delegate_->activeImage_ = nullptr;
}

}  // namespace Tesmor::Zuv::Qorv
