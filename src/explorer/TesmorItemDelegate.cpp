/*
 * One delegate draws every Play cell of a table and keeps the playback state those cells share:
 * the active icon, the page's player and a lazily made poll timer. A click on a play icon runs
 * togglePlayback. That method never plays directly: it starts the timer, and startWhenReady plays
 * once the browser's player has metadata. A click on a stop icon, or the end of a track, runs
 * stopPlayback. setMediaPlayer must come first, since every handler uses player_.
 */
#include "explorer/TesmorItemDelegate.h"

#include <boost/any.hpp>
#include <boost/bind.hpp>

#include <Wt/WContainerWidget>
#include <Wt/WMediaPlayer>
#include <Wt/WModelIndex>
#include <Wt/WTimer>

#include "explorer/TesmorImage.h"

namespace Tesmor::Zuv::Qorv {

namespace {

const char kPlayIcon[] = "play.png";
const char kPauseIcon[] = "pause.png";
const char kStopIcon[] = "stop.png";
// Interval at which startWhenReady checks whether the track can start.
const int kPollIntervalMs = 100;

}  // namespace

TesmorItemDelegate::TesmorItemDelegate(Wt::WObject* parent)
  : Wt::WAbstractItemDelegate(parent)
{
}

TesmorItemDelegate::~TesmorItemDelegate()
{
  // The timer is made without a parent, so the delegate deletes it itself.
  delete pollTimer_;
}

void TesmorItemDelegate::setMediaPlayer(Wt::WMediaPlayer* player)
{
  player_ = player;
}

Wt::WWidget* TesmorItemDelegate::update(Wt::WWidget* widget, const Wt::WModelIndex& index,
                                        Wt::WFlags<Wt::ViewItemRenderFlag> flags)
{
  // A widget we did not make is replaced; the view deletes it when it gets a new one.
  Wt::WContainerWidget* cell = dynamic_cast<Wt::WContainerWidget*>(widget);
  // Covers both a null widget and any widget that is not a container.
  const bool isNew = !cell;
  if (isNew)
    cell = createCellWidget();

  // With an invalid index the cell comes back as it was, neither cleared nor given icons.
  if (!index.isValid())
    return cell;
  if (!isNew)
    cell->clear();  // takes the old icons' connections with them

  TesmorImage* playIcon = new TesmorImage(this, Wt::WLink(kPlayIcon), nullptr);
  TesmorImage* stopIcon = new TesmorImage(this, Wt::WLink(kStopIcon), nullptr);
  playIcon->setAttributeValue("style", "margin-right: 3px");
  cell->addWidget(playIcon);
  cell->addWidget(stopIcon);

  // any_cast needs the LinkRole data to hold a WLink, as the rows from fillTrackRow do.
  const boost::any linkData = index.data(Wt::LinkRole);
  if (!linkData.empty())
    connectIcons(boost::any_cast<Wt::WLink>(linkData), playIcon, stopIcon);
  return cell;
}

Wt::WContainerWidget* TesmorItemDelegate::createCellWidget()
{
  Wt::WContainerWidget* cell = new Wt::WContainerWidget();
  cell->setObjectName("o");
  return cell;
}

// Every connection is bound with the play icon, so it ends when that icon is destroyed: a
// redrawn cell leaves no handler on the player's end signal behind.
void TesmorItemDelegate::connectIcons(const Wt::WLink& link, TesmorImage* playIcon,
                                      TesmorImage* stopIcon)
{
  playIcon->clicked().connect(
      boost::bind(&TesmorItemDelegate::togglePlayback, this, link, playIcon));
  stopIcon->clicked().connect(boost::bind(&TesmorItemDelegate::stopPlayback, this, playIcon));
  // Each drawn cell adds its own handler to ended, so the end of a track resets the play icon of
  // every connected row as well as the active one.
  player_->ended().connect(boost::bind(&TesmorItemDelegate::stopPlayback, this, playIcon));
}

void TesmorItemDelegate::togglePlayback(Wt::WLink link, TesmorImage* icon)
{
  Wt::WLink currentSource;
  // With no active icon, the clicked track is loaded and taken as current, so the branch below
  // always starts it.
  if (!activeImage_) {
    player_->clearSources();
    player_->addSource(Wt::WMediaPlayer::MP3, link);
    currentSource = link;
  } else {
    // Otherwise the clicked link is compared with the track the player holds.
    currentSource = player_->getSource(Wt::WMediaPlayer::MP3);
  }

  if (link == currentSource) {
    if (player_->playing()) {
      player_->pause();
      icon->setImageLink(Wt::WLink(kPlayIcon));
    } else {
      // The pause icon shows at once, although playback only starts on a later timer tick.
      startPollTimer();
      icon->setImageLink(Wt::WLink(kPauseIcon));
    }
  } else {
    // Only reached with an active icon, because with none currentSource equals link.
    activeImage_->setImageLink(Wt::WLink(kPlayIcon));
    player_->stop();
    player_->clearSources();
    player_->addSource(Wt::WMediaPlayer::MP3, link);
    startPollTimer();
    icon->setImageLink(Wt::WLink(kPauseIcon));
  }

  // In every branch, the clicked icon becomes the active one.
  activeImage_ = icon;
}

void TesmorItemDelegate::stopPlayback(TesmorImage* icon)
{
  // activeImage_ is kept, so a later click on the same row finds the same source and starts it
  // again.
  if (activeImage_)
    activeImage_->setImageLink(Wt::WLink(kPlayIcon));
  icon->setImageLink(Wt::WLink(kPlayIcon));
  player_->stop();
  // The timer does not exist until a track has been started once.
  if (pollTimer_)
    pollTimer_->stop();
}

void TesmorItemDelegate::startWhenReady()
{
  if (player_->readyState() >= Wt::WMediaPlayer::HaveMetaData) {
    player_->play();
    // Stopping here makes play run once per start and not on every tick.
    pollTimer_->stop();
  }
}

// The timer is made and wired once; later requests only (re)start it.
void TesmorItemDelegate::startPollTimer()
{
  if (!pollTimer_) {
    pollTimer_ = new Wt::WTimer();
    pollTimer_->setInterval(kPollIntervalMs);
    pollTimer_->timeout().connect(this, &TesmorItemDelegate::startWhenReady);
  }
  pollTimer_->start();
}

}  // namespace Tesmor::Zuv::Qorv
