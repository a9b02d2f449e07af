#include "web/EventDispatcher.h"

#include <stdexcept>

#include <boost/json.hpp>

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WEvent>
#include <Wt/WInteractWidget>
#include <Wt/WTimer>

#include "web/ApplicationImpl.h"

namespace Wt {
namespace web {

namespace {

WWidget* findIn(WWidget* widget, const std::string& id) {
  if (!widget) return nullptr;
  if (widget->id() == id) return widget;
  for (WWidget* child : widget->childWidgets())
    if (WWidget* found = findIn(child, id)) return found;
  return nullptr;
}

std::string stringField(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  return (v && v->is_string()) ? std::string(v->as_string()) : std::string();
}

int intField(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  if (!v) return 0;
  if (v->is_int64()) return static_cast<int>(v->as_int64());
  if (v->is_double()) return static_cast<int>(v->as_double());
  return 0;
}

}  // namespace

void EventDispatcher::validate(const boost::json::object& message) const {
  if (const boost::json::value* media = message.if_contains("media")) {
    if (!media->is_object()) throw std::invalid_argument("\"media\" must be an object");
    for (const auto& entry : media->as_object()) {
      const boost::json::value& state = entry.value();
      if (!state.is_array() || state.as_array().size() != 2 || !state.as_array()[0].is_bool() ||
          !state.as_array()[1].is_number())
        throw std::invalid_argument("a media state must be [paused, readyState]");
    }
  }
  if (const boost::json::value* events = message.if_contains("events")) {
    if (!events->is_array()) throw std::invalid_argument("\"events\" must be an array");
    for (const auto& event : events->as_array())
      if (!event.is_object() || !event.as_object().if_contains("t") ||
          !event.as_object().at("t").is_string())
        throw std::invalid_argument("an event must be an object with a type \"t\"");
  }
}

void EventDispatcher::dispatch(const boost::json::object& message) {
  if (const boost::json::value* media = message.if_contains("media"))
    applyMediaStates(media->as_object());
  if (const boost::json::value* events = message.if_contains("events"))
    for (const auto& event : events->as_array()) dispatchEvent(event.as_object());
}

WWidget* EventDispatcher::findWidget(const std::string& id) const {
  if (WWidget* found = findIn(app_.root(), id)) return found;
  return findIn(app_.domRoot_, id);
}

void EventDispatcher::applyMediaStates(const boost::json::object& media) {
  for (const auto& entry : media) {
    WWidget* widget = findWidget(std::string(entry.key()));
    if (!widget) continue;
    const auto& state = entry.value().as_array();
    const double ready = state[1].is_double() ? state[1].as_double()
                                              : static_cast<double>(state[1].to_number<int64_t>());
    const int readyState = ready < 0 ? 0 : ready > 4 ? 4 : static_cast<int>(ready);
    widget->setClientMediaState(state[0].as_bool(), readyState);
  }
}

void EventDispatcher::dispatchEvent(const boost::json::object& event) {
  const std::string type = stringField(event, "t");
  const std::string id = stringField(event, "id");
  if (type == "click") {
    auto* widget = dynamic_cast<WInteractWidget*>(findWidget(id));
    if (widget && widget->isVisible()) widget->clicked().emit(WMouseEvent());
  } else if (type == "signal") {
    WWidget* widget = findWidget(id);
    if (widget && widget->isVisible()) widget->handleClientSignal(stringField(event, "n"));
  } else if (type == "timer") {
    WTimer* timer = app_.impl().findTimer(id);
    if (timer && timer->isActive()) timer->timeout().emit(WMouseEvent());
  } else if (type == "path") {
    app_.impl().browserPathChanged(stringField(event, "p"));
  } else if (type == "scroll") {
    WWidget* widget = findWidget(id);
    if (widget) widget->setClientViewport(intField(event, "top"), intField(event, "height"));
  } else if (type == "close") {
    closeRequested_ = true;
  }
  // "keepalive" and unknown types need nothing: the request itself kept the session alive.
}

}  // namespace web
}  // namespace Wt
