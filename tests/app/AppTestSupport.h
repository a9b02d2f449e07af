// Shared helpers of the application tests: a session built through the test environment, the
// page's widgets found the way the page binds them, the page commands that would go to the
// browser, and watches on objects' destruction.
#ifndef BRIMZO_TESTS_APP_APP_TEST_SUPPORT_H_
#define BRIMZO_TESTS_APP_APP_TEST_SUPPORT_H_

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <Wt/Test/WTestDriver>
#include <Wt/Test/WTestEnvironment>
#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WLocale>
#include <Wt/WMediaPlayer>
#include <Wt/WMenu>
#include <Wt/WMenuItem>
#include <Wt/WObject>
#include <Wt/WPushButton>
#include <Wt/WStackedWidget>
#include <Wt/WTable>
#include <Wt/WTemplate>

#include "explorer/ExplorerControls.h"
#include "shell/BrimzoApp.h"

namespace apptest {

using Tesmor::Zuv::Qorv::BrimzoApp;
using Tesmor::Zuv::Qorv::ExplorerControls;

// One browser session of the application, started with a locale and an internal path.
class BrimzoSession {
 public:
  explicit BrimzoSession(const std::string& locale = "en", const std::string& internalPath = "")
  {
    env_.setLocale(Wt::WLocale(locale));
    env_.setInternalPath(internalPath);
    app_.reset(new BrimzoApp(env_));
    driver_.reset(new Wt::Test::WTestDriver(*app_));
  }

  BrimzoApp& app() { return *app_; }
  Wt::Test::WTestDriver& driver() { return *driver_; }

  Wt::WTemplate* page() { return dynamic_cast<Wt::WTemplate*>(app_->root()->widget(0)); }
  Wt::WMenu* menu() { return page()->resolve<Wt::WMenu*>("dropdownmenu"); }
  Wt::WTemplate* header() { return page()->resolve<Wt::WTemplate*>("header"); }
  Wt::WTemplate* footer() { return page()->resolve<Wt::WTemplate*>("footer"); }
  Wt::WStackedWidget* stack() { return page()->resolve<Wt::WStackedWidget*>("contentsstack"); }
  Wt::WPushButton* enButton() { return header()->resolve<Wt::WPushButton*>("button_en"); }
  Wt::WPushButton* plButton() { return header()->resolve<Wt::WPushButton*>("button_pl"); }

  // The explorer view inside the explorer entry's lazily loaded contents container.
  ExplorerControls* explorer()
  {
    Wt::WContainerWidget* contents =
        dynamic_cast<Wt::WContainerWidget*>(menu()->itemAt(0)->contents());
    return contents ? dynamic_cast<ExplorerControls*>(contents->widget(0)) : nullptr;
  }

  // The track table the explorer view holds, or null.
  Wt::WTable* table()
  {
    ExplorerControls* view = explorer();
    return view && view->count() > 0 ? dynamic_cast<Wt::WTable*>(view->widget(0)) : nullptr;
  }

  void select(int entry) { menu()->select(entry); }

  // Player commands ("play", "pause", "stop") queued for the browser since the last call.
  std::vector<std::string> takeMediaCommands(const Wt::WMediaPlayer* player)
  {
    std::vector<std::string> commands;
    using Operation = Wt::Test::WTestDriver::PendingOperation;
    for (const Operation& op : driver_->takePendingOperations())
      if (op.kind == Operation::MediaCommand && op.target == player->id())
        commands.push_back(op.command);
    return commands;
  }

 private:
  Wt::Test::WTestEnvironment env_;
  std::unique_ptr<BrimzoApp> app_;
  // Declared after the application, so it goes first.
  std::unique_ptr<Wt::Test::WTestDriver> driver_;
};

// Records which of the watched objects were destroyed, in order.
class DestructionLog {
 public:
  DestructionLog() = default;
  DestructionLog(const DestructionLog&) = delete;
  DestructionLog& operator=(const DestructionLog&) = delete;
  // Watched objects may outlive the log.
  ~DestructionLog()
  {
    for (Wt::Signals::connection& c : connections_)
      c.disconnect();
  }

  void watch(Wt::WObject* object, const std::string& name)
  {
    connections_.push_back(
        object->destroyed().connect([this, name](Wt::WObject*) { order_.push_back(name); }));
  }
  bool destroyed(const std::string& name) const { return indexOf(name) >= 0; }
  int indexOf(const std::string& name) const
  {
    for (std::size_t i = 0; i < order_.size(); ++i)
      if (order_[i] == name)
        return static_cast<int>(i);
    return -1;
  }
  const std::vector<std::string>& order() const { return order_; }

 private:
  std::vector<std::string> order_;
  std::vector<Wt::Signals::connection> connections_;
};

// Points the application at another message bundle while it exists.
class BundleOverride {
 public:
  explicit BundleOverride(const std::string& path)
  {
    ::setenv("BRIMZO_MESSAGE_BUNDLE", path.c_str(), 1);
  }
  ~BundleOverride() { ::unsetenv("BRIMZO_MESSAGE_BUNDLE"); }
};

}  // namespace apptest

#endif  // BRIMZO_TESTS_APP_APP_TEST_SUPPORT_H_
