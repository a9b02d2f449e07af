#include "web/EventDispatcher.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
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

std::string stringField(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  return (v && v->is_string()) ? std::string(v->as_string()) : std::string();
}

// The number when it fits an int once truncated; JSON allows 1e300, and converting that to int
// is undefined behaviour.
std::optional<double> numberWithinInt(const boost::json::value& v) {
  double d;
  if (v.is_int64())
    d = static_cast<double>(v.as_int64());
  else if (v.is_uint64())
    d = static_cast<double>(v.as_uint64());
  else if (v.is_double())
    d = v.as_double();
  else
    return std::nullopt;
  const double below = static_cast<double>(std::numeric_limits<int>::min()) - 1.0;
  const double above = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
  if (!std::isfinite(d) || d <= below || d >= above) return std::nullopt;
  return d;
}

// A count or state the browser reports (a media ready state): a whole number within int.
int wholeNumber(const boost::json::value& v, const char* what) {
  const std::optional<double> d = numberWithinInt(v);
  if (!d || std::trunc(*d) != *d)
    throw std::invalid_argument(std::string(what) + " must be a whole number within int range");
  return static_cast<int>(*d);
}

// A pixel measure: browsers report fractional scroll offsets on zoomed pages, so fractions are
// dropped rather than refused.
int pixelField(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  const std::optional<double> d = v ? numberWithinInt(*v) : std::nullopt;
  if (!d)
    throw std::invalid_argument(std::string("\"") + name +
                                "\" must be a finite number within int range");
  return static_cast<int>(*d);
}

void validateMediaState(const boost::json::value& state) {
  if (!state.is_array() || state.as_array().size() != 2 || !state.as_array()[0].is_bool())
    throw std::invalid_argument("a media state must be [paused, readyState]");
  wholeNumber(state.as_array()[1], "a media readyState");
}

void validateEvent(const boost::json::value& event) {
  if (!event.is_object() || !event.as_object().if_contains("t") ||
      !event.as_object().at("t").is_string())
    throw std::invalid_argument("an event must be an object with a type \"t\"");
  const boost::json::object& o = event.as_object();
  if (o.at("t").as_string() == "scroll") {
    pixelField(o, "top");
    pixelField(o, "height");
  }
}

}  // namespace

void EventDispatcher::validate(const boost::json::object& message) const {
  if (const boost::json::value* media = message.if_contains("media")) {
    if (!media->is_object()) throw std::invalid_argument("\"media\" must be an object");
    for (const auto& entry : media->as_object()) validateMediaState(entry.value());
  }
  if (const boost::json::value* events = message.if_contains("events")) {
    if (!events->is_array()) throw std::invalid_argument("\"events\" must be an array");
    for (const auto& event : events->as_array()) validateEvent(event);
  }
}

void EventDispatcher::dispatch(const boost::json::object& message) {
  if (const boost::json::value* media = message.if_contains("media"))
    applyMediaStates(media->as_object());
  if (const boost::json::value* events = message.if_contains("events"))
    for (const auto& event : events->as_array()) dispatchEvent(event.as_object());
}

void EventDispatcher::applyMediaStates(const boost::json::object& media) {
  for (const auto& entry : media) {
    const auto& state = entry.value().as_array();
    const int readyState = std::clamp(wholeNumber(state[1], "a media readyState"), 0, 4);
    deliver(std::string(entry.key()) + ".state",
            {state[0].as_bool() ? "1" : "0", std::to_string(readyState)}, Reach::AnyOwner);
  }
}

void EventDispatcher::dispatchEvent(const boost::json::object& event) {
  const std::string type = stringField(event, "t");
  const std::string id = stringField(event, "id");
  if (type == "path") {
    app_.impl().browserPathChanged(stringField(event, "p"));
  } else if (type == "close") {
    closeRequested_ = true;
  } else if (type == "click") {
    deliver(id + ".click", {}, Reach::VisibleOwner);
  } else if (type == "signal") {
    deliver(id + "." + stringField(event, "n"), {}, Reach::VisibleOwner);
  } else if (type == "timer") {
    deliver(id + ".timeout", {}, Reach::AnyOwner);
  } else if (type == "scroll") {
    deliver(id + ".viewport",
            {std::to_string(pixelField(event, "top")), std::to_string(pixelField(event, "height"))},
            Reach::AnyOwner);
  }
  // "keepalive" and unknown types need nothing: the request itself kept the session alive.
}

void EventDispatcher::deliver(const std::string& name, const std::vector<std::string>& args,
                              Reach reach) {
  EventSignalBase* signal = app_.impl().findSignal(name);
  if (!signal) return;
  WObject* owner = signal->owner();
  if (auto* timer = dynamic_cast<WTimer*>(owner); timer && !timer->isActive()) return;
  if (auto* widget = dynamic_cast<WWidget*>(owner))
    if (reach == Reach::VisibleOwner && !widget->isVisible()) return;
  signal->emitFromBrowser(args);
}

}  // namespace web
}  // namespace Wt
