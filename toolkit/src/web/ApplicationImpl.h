// The parts of an application that only the toolkit sees: the queue of page changes that are no
// widget's (title, internal path, media commands, timers), kept in order with the widget changes
// made between them, the widgets that changed since the browser last saw them, and the session's
// timers.
#ifndef WT_WEB_APPLICATION_IMPL_H_
#define WT_WEB_APPLICATION_IMPL_H_

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/json/array.hpp>

#include <Wt/WLink>

#include "web/ChangedWidgets.h"

namespace Wt {
class EventSignalBase;
class WApplication;
class WContainerWidget;
class WObject;
class WTimer;

namespace web {

class ApplicationImpl {
 public:
  explicit ApplicationImpl(WApplication& app) : app_(app) {}
  ~ApplicationImpl();
  ApplicationImpl(const ApplicationImpl&) = delete;
  ApplicationImpl& operator=(const ApplicationImpl&) = delete;

  static ApplicationImpl& of(WApplication& app);
  //! The path as an application keeps it: starting with "/", each run of "/" made one. An
  //! empty segment would let a link made from the path ("//host/…") point at another site.
  static std::string cleanInternalPath(const std::string& path);
  //! The current application's, or 0 outside a session.
  static ApplicationImpl* current();

  // Commands the browser applies after the widget changes made before them and before those
  // made after them: a player stopped before its source is replaced stops the old source.
  void queueMediaCommand(const std::string& elementId, const std::string& command);
  //! intervalMs < 0 stops the timer.
  void queueTimer(const std::string& timerId, int intervalMs);
  //! A timer that goes away stops; from a destructor, so the page is not rendered meanwhile.
  void queueTimerGone(const std::string& timerId);
  void queuePathChange(const std::string& internalPath);
  //! The browser moved to another internal path (back, forward, a link): emits the change.
  void browserPathChanged(const std::string& internalPath);
  void markTitleChanged();

  //! The widgets with changes the browser has not had yet.
  ChangedWidgets& changedWidgets() { return changedWidgets_; }
  //! Holds the toolkit's own widgets (the loading indicator) next to the root.
  WContainerWidget* domRoot() const;

  // The signals the browser can trigger, by "<owner id>.<signal name>".
  void exposeSignal(EventSignalBase& signal);
  void forgetSignal(EventSignalBase& signal);
  //! The owner's id changed: its signals are found under the new one.
  void ownerRenamed(const WObject& owner);
  //! The exposed signal of that name, or 0.
  EventSignalBase* findSignal(const std::string& name) const;

  void registerTimer(WTimer* timer);
  void unregisterTimer(WTimer* timer);
  WTimer* findTimer(const std::string& id) const;

  struct StyleSheet {
    WLink link;
    std::string media;
  };
  std::vector<StyleSheet>& styleSheets() { return styleSheets_; }

  // Consumed by the renderer.
  struct Op {
    enum Kind { Media, Timer, Path, Title } kind;
    std::string target;  // element id, timer id or path
    std::string command;
    int interval = -1;
    //! How many of the rendered widget operations go to the browser before this one.
    std::size_t widgetOpsBefore = 0;
  };
  std::vector<Op> takeOps();
  //! Drops a queued title change; true if there was one.
  bool takeTitleChanged();
  //! Widget changes rendered when a command was queued, in order; see Op::widgetOpsBefore.
  boost::json::array takeWidgetOps();

  WApplication& app() { return app_; }
  //! The engine takes over making the application current, request by request.
  void releaseConstructionScope();

 private:
  //! Removes the queued operations of that kind (and, when given, that target).
  void dropOps(Op::Kind kind, const std::string* target);
  //! Renders the widget changes made so far, so that the next command follows them.
  void renderWidgetChanges();
  void pushOp(Op op);

  WApplication& app_;
  std::vector<Op> ops_;
  boost::json::array widgetOps_;
  ChangedWidgets changedWidgets_;
  std::map<std::string, WTimer*> timers_;
  std::unordered_map<std::string, EventSignalBase*> signals_;
  std::vector<StyleSheet> styleSheets_;
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_APPLICATION_IMPL_H_
