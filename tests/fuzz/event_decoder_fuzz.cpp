// Arbitrary bytes as the body of an event request to a live session. The application has a
// handler behind every kind of event the decoder knows: clicks that change widgets, the
// internal path, a timer and a media player, a menu on internal paths (which logs unknown ones)
// and a table view that follows scroll reports. std::invalid_argument is the answer to a bad
// request; any other exception, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WEnvironment>
#include <Wt/WLink>
#include <Wt/WMediaPlayer>
#include <Wt/WMenu>
#include <Wt/WPushButton>
#include <Wt/WStackedWidget>
#include <Wt/WStandardItemModel>
#include <Wt/WTableView>
#include <Wt/WText>
#include <Wt/WTimer>

#include "core/ServerLog.h"
#include "web/WebSession.h"

namespace {

using namespace Wt;

// Widget ids are fixed so that inputs can name them; see the corpus.
class FuzzApp : public WApplication {
 public:
  explicit FuzzApp(const WEnvironment& env) : WApplication(env) {
    setTitle("fuzz");
    addMenu();
    addPlayer();
    addTable();
    timer = new WTimer(this);
    timer->setInterval(1000);
    timer->timeout().connect([this] { status->setText("tick " + std::to_string(++ticks_)); });
    status = new WText("idle", root());
    status->setId("status");
    panel = new WContainerWidget(root());
    panel->setId("panel");
    panel->clicked().connect([this] { status->setText("panel"); });
    victim = new WPushButton("victim", panel);
    victim->setId("victim");
    victim->clicked().connect([this] { status->setText("victim"); });
    button("hide", [this] { panel->setHidden(!panel->isHidden()); });
    button("timer", [this] { timer->isActive() ? timer->stop() : timer->start(); });
    button("oneshot", [this] {
      timer->setSingleShot(!timer->isSingleShot());
      timer->start();
    });
    button("delete", [this] {
      delete victim;
      victim = nullptr;
    });
    button("row", [this] { model->insertRows(model->rowCount() / 2, 3); });
    button("path", [this] { setInternalPath("/two/" + std::to_string(ticks_), true); });
    button("quit", [this] { quit(); });
  }

  WTimer* timer;
  WText* status;
  WContainerWidget* panel;
  WPushButton* victim;
  WStandardItemModel* model = nullptr;

 private:
  int ticks_ = 0;

  template <typename F>
  void button(const std::string& id, F handler) {
    auto* b = new WPushButton(id, root());
    b->setId(id);
    b->clicked().connect(handler);
  }

  void addMenu() {
    auto* menu = new WMenu(new WStackedWidget(root()), root());
    menu->setId("menu");
    menu->setInternalPathEnabled();
    menu->addItem("one", new WText("first"));
    menu->addItem("two", new WText("second"));
  }

  void addPlayer() {
    auto* player = new WMediaPlayer(WMediaPlayer::Audio, root());
    player->setId("player");
    player->addSource(WMediaPlayer::MP3, WLink("a.mp3"));
    player->ended().connect([this] { status->setText("ended"); });
    button("play", [player] { player->play(); });
    button("pause", [player] { player->pause(); });
    button("stop", [player] { player->stop(); });
  }

  void addTable() {
    model = new WStandardItemModel(500, 3, this);
    for (int row = 0; row < model->rowCount(); ++row)
      model->setData(model->index(row, row % 3), std::string("cell ") + std::to_string(row));
    auto* view = new WTableView(root());
    view->setId("view");
    view->setRowHeight(20);
    view->resize(400, 300);
    view->setModel(model);
  }
};

WApplication* createFuzzApp(const WEnvironment& env) { return new FuzzApp(env); }

// One application for the whole run, rebuilt only when its session ends.
class Harness {
 public:
  Harness() : discard_(nullptr) { core::serverLogger().setStream(discard_); }
  ~Harness() {
    session_.reset();
    core::serverLogger().setStream(std::cerr);
  }

  void deliver(std::string body) {
    if (!session_ || !session_->alive()) start();
    // A timer's id cannot be set and changes with each rebuild; inputs name it "@timer".
    const std::string timerId = static_cast<FuzzApp*>(session_->application())->timer->id();
    for (std::size_t at = body.find("@timer"); at != std::string::npos;
         at = body.find("@timer", at + timerId.size()))
      body.replace(at, 6, timerId);
    try {
      session_->handleEvents(body);
    } catch (const std::invalid_argument&) {
      // The connector answers 400; the session goes on.
    }
  }

 private:
  std::ostream discard_;  // the menu logs unknown paths
  std::unique_ptr<web::WebSession> session_;

  void start() {
    session_.reset();
    web::EnvironmentData data;
    data.sessionId = "fuzz";
    data.deploymentPath = "/";
    data.internalPath = "/one";
    session_ = std::make_unique<web::WebSession>(data);
    session_->start(&createFuzzApp);
    session_->renderPage();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Harness harness;
  harness.deliver(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
