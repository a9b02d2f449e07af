// A Play column outside any table view: a delegate, its player and one rendered Play cell per
// row, the way a view would hold them. Tests drive it like the browser does: clicks, timer
// ticks and the end of a track, each with the player state the browser reports.
#ifndef BRIMZO_TESTS_APP_PLAY_COLUMN_HARNESS_H_
#define BRIMZO_TESTS_APP_PLAY_COLUMN_HARNESS_H_

#include <memory>
#include <string>
#include <vector>

#include <Wt/Test/WTestDriver>
#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WEvent>
#include <Wt/WImage>
#include <Wt/WMediaPlayer>
#include <Wt/WStandardItem>
#include <Wt/WStandardItemModel>
#include <Wt/WTimer>

#include "explorer/TesmorImage.h"
#include "explorer/TesmorItemDelegate.h"

namespace apptest {

using Tesmor::Zuv::Qorv::TesmorImage;
using Tesmor::Zuv::Qorv::TesmorItemDelegate;

class PlayColumnHarness {
 public:
  // One row per link; an empty link makes a row without one.
  explicit PlayColumnHarness(const std::vector<std::string>& links = {"1.mp3", "2.mp3"})
  {
    app_.reset(new Wt::WApplication(env_));
    driver_.reset(new Wt::Test::WTestDriver(*app_));
    Wt::WContainerWidget* root = app_->root();
    model_ = new Wt::WStandardItemModel(root);
    player_ = new Wt::WMediaPlayer(Wt::WMediaPlayer::Audio, root);
    player_->addSource(Wt::WMediaPlayer::MP3, Wt::WLink("Lintover.mp3"));
    // A child object of the root: deleted after every widget, as the table does it.
    delegate_ = new TesmorItemDelegate(root);
    delegate_->setMediaPlayer(player_);
    cells_ = new Wt::WContainerWidget(root);

    for (std::size_t row = 0; row < links.size(); ++row) {
      Wt::WStandardItem* item = new Wt::WStandardItem();
      if (!links[row].empty())
        item->setLink(Wt::WLink(links[row]));
      model_->setItem(static_cast<int>(row), 0, item);
    }
    for (int row = 0; row < model_->rowCount(); ++row)
      cells_->addWidget(delegate_->update(nullptr, index(row), Wt::WFlags<Wt::ViewItemRenderFlag>()));
    takeCommands();
  }

  Wt::WApplication& app() { return *app_; }
  Wt::Test::WTestDriver& driver() { return *driver_; }
  Wt::WMediaPlayer* player() { return player_; }
  TesmorItemDelegate* delegate() { return delegate_; }
  Wt::WModelIndex index(int row) const { return model_->index(row, 0); }

  Wt::WContainerWidget* cell(int row)
  {
    return dynamic_cast<Wt::WContainerWidget*>(cells_->widget(row));
  }
  Wt::WImage* playIcon(int row) { return dynamic_cast<Wt::WImage*>(cell(row)->widget(0)); }
  Wt::WImage* stopIcon(int row) { return dynamic_cast<Wt::WImage*>(cell(row)->widget(1)); }
  std::string playIconFile(int row) { return playIcon(row)->imageLink().url(); }
  std::string source() const { return player_->getSource(Wt::WMediaPlayer::MP3).url(); }

  // The state the browser reports with the next event.
  void report(bool playing, int readyState) { player_->setClientMediaState(!playing, readyState); }

  void clickPlay(int row) { playIcon(row)->clicked().emit(Wt::WMouseEvent()); }
  void clickStop(int row) { stopIcon(row)->clicked().emit(Wt::WMouseEvent()); }
  void trackEnds() { player_->ended().emit(); }
  void tick()
  {
    if (Wt::WTimer* timer = pollTimer())
      timer->timeout().emit(Wt::WMouseEvent());
  }
  // The view refreshing a shown cell: update with the cell's widget.
  Wt::WWidget* refresh(int row)
  {
    return delegate_->update(cell(row), index(row), Wt::WFlags<Wt::ViewItemRenderFlag>());
  }

  // The delegate's poll timer, once it has been started.
  Wt::WTimer* pollTimer() const
  {
    return timerId_.empty() ? nullptr : driver_->findTimer(timerId_);
  }

  // Player commands queued for the browser since the last call; remembers whether the poll
  // timer was (re)started meanwhile.
  std::vector<std::string> takeCommands()
  {
    std::vector<std::string> commands;
    timerStarted_ = false;
    using Operation = Wt::Test::WTestDriver::PendingOperation;
    for (const Operation& op : driver_->takePendingOperations()) {
      if (op.kind == Operation::MediaCommand && op.target == player_->id())
        commands.push_back(op.command);
      if (op.kind == Operation::TimerChange) {
        timerId_ = op.target;
        timerStarted_ = timerStarted_ || op.intervalMs >= 0;
      }
    }
    return commands;
  }
  bool timerStarted() const { return timerStarted_; }

 private:
  Wt::Test::WTestEnvironment env_;
  std::unique_ptr<Wt::WApplication> app_;
  // Declared after the application, so it goes first.
  std::unique_ptr<Wt::Test::WTestDriver> driver_;
  Wt::WStandardItemModel* model_ = nullptr;
  Wt::WMediaPlayer* player_ = nullptr;
  TesmorItemDelegate* delegate_ = nullptr;
  Wt::WContainerWidget* cells_ = nullptr;
  std::string timerId_;
  bool timerStarted_ = false;
};

}  // namespace apptest

#endif  // BRIMZO_TESTS_APP_PLAY_COLUMN_HARNESS_H_
