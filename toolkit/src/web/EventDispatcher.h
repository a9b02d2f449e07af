// Decodes one event request of the browser and delivers its events to the session's widgets,
// in order. Events for widgets that are gone or hidden are ignored.
#ifndef WT_WEB_EVENT_DISPATCHER_H_
#define WT_WEB_EVENT_DISPATCHER_H_

#include <string>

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

  //! The attached widget with that DOM id, or 0.
  WWidget* findWidget(const std::string& id) const;

 private:
  WApplication& app_;
  bool closeRequested_ = false;

  void applyMediaStates(const boost::json::object& media);
  void dispatchEvent(const boost::json::object& event);
};

}  // namespace web
}  // namespace Wt

#endif  // WT_WEB_EVENT_DISPATCHER_H_
