// A play or stop icon of a Play cell; it knows the delegate that made it so that the delegate
// never keeps pointing at a deleted icon.
#ifndef TESMOR_ZUV_QORV_TESMOR_IMAGE_H_
#define TESMOR_ZUV_QORV_TESMOR_IMAGE_H_

#include <Wt/WImage>

namespace Wt {
class WContainerWidget;
class WLink;
}  // namespace Wt

namespace Tesmor::Zuv::Qorv {

class TesmorItemDelegate;

class TesmorImage : public Wt::WImage {
 public:
  TesmorImage(TesmorItemDelegate* delegate, const Wt::WLink& imageLink,
              Wt::WContainerWidget* parent = nullptr);
  // Clears the delegate's active icon when that is this icon.
  virtual ~TesmorImage();

 private:
  TesmorItemDelegate* delegate_;
};

}  // namespace Tesmor::Zuv::Qorv

#endif  // TESMOR_ZUV_QORV_TESMOR_IMAGE_H_
