// Renders the Play column (a play and a stop icon per row) and drives the page's one audio
// player from those icons: play, pause, switch track, stop, and reset when a track ends.
#ifndef TESMOR_ZUV_QORV_TESMOR_ITEM_DELEGATE_H_
#define TESMOR_ZUV_QORV_TESMOR_ITEM_DELEGATE_H_

#include <Wt/WAbstractItemDelegate>
#include <Wt/WLink>

namespace Wt {
class WContainerWidget;
class WMediaPlayer;
class WModelIndex;
class WObject;
class WTimer;
class WWidget;
}  // namespace Wt

namespace Tesmor::Zuv::Qorv {

class TesmorImage;

class TesmorItemDelegate : public Wt::WAbstractItemDelegate {
 public:
  explicit TesmorItemDelegate(Wt::WObject* parent);
  virtual ~TesmorItemDelegate();

  // Fills a Play cell: a new container (object name "o") when widget is null, else the given
  // one emptied; icons are wired only when the row carries a link.
  virtual Wt::WWidget* update(Wt::WWidget* widget, const Wt::WModelIndex& index,
                              Wt::WFlags<Wt::ViewItemRenderFlag> flags) override;

  // Not owned; must be set before the view first renders the Play column.
  void setMediaPlayer(Wt::WMediaPlayer* player);

  // Play icon clicked: pause or resume the active track, or switch to this row's track.
  void togglePlayback(Wt::WLink link, TesmorImage* icon);
  // Stop icon clicked or the track ended; icon is the row's play icon.
  void stopPlayback(TesmorImage* icon);
  // Poll timer tick: starts playback once the browser's player has its metadata.
  void startWhenReady();

 private:
  friend class TesmorImage;  // clears activeImage_ when that icon goes

  TesmorImage* activeImage_ = nullptr;
  Wt::WMediaPlayer* player_ = nullptr;
  Wt::WTimer* pollTimer_ = nullptr;

  static Wt::WContainerWidget* createCellWidget();
  void connectIcons(const Wt::WLink& link, TesmorImage* playIcon, TesmorImage* stopIcon);
  void startPollTimer();
};

}  // namespace Tesmor::Zuv::Qorv

#endif  // TESMOR_ZUV_QORV_TESMOR_ITEM_DELEGATE_H_
