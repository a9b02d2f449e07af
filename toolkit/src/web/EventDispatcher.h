// Decodes one event request of the browser and delivers its events, in order, each to the
// signal it names ("<owner id>.<signal name>", as the browser sends it) with one lookup in the
// application's map of exposed signals. Events for signals that are gone, or whose widget is
// hidden, are ignored.
#ifndef WT_WEB_EVENT_DISPATCHER_H_
#define WT_WEB_EVENT_DISPATCHER_H_

#include <string>
#include <vector>

#include <boost/json/object.hpp>

namespace Wt {
class WApplication;
class WWidget;

namespace web {

class EventDispatcher {
 public:
  explicit EventDispatcher(WApplication& app) : app_(app) {}

  //! Throws std::invalid_argument when the message does not have the protocol's shape.
  void validate(const boost::json::object& message) const;
  //! Stores the reported media states, then delivers the events.
  void dispatch(const boost::json::object& message);

  bool closeRequested() const { return closeRequested_; }

 private:
  WApplication& app_;
  bool closeRequested_ = false;

  void applyMediaStates(const boost::json::object& media);
  void dispatchEvent(const boost::json::object& event);
  // A user's action reaches only a widget the user can see; a report of the browser's state
  // (EventSignalBase::reportsState()) reaches its owner regardless, and a timer's tick only a
  // running timer.
  void deliver(const std::string& name, const std::vector<std::string>& args);
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_EVENT_DISPATCHER_H_
