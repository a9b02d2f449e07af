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

// An argument of a signal: a boolean, or a number within int range. Fractions are dropped rather
// than refused, because browsers report fractional scroll offsets on zoomed pages.
std::string signalArgument(const boost::json::value& v) {
  if (v.is_bool()) return v.as_bool() ? "1" : "0";
  const std::optional<double> d = numberWithinInt(v);
  if (!d)
    throw std::invalid_argument("a signal argument must be a boolean or a finite number within int range");
  return std::to_string(static_cast<int>(*d));
}

std::vector<std::string> signalArguments(const boost::json::object& event) {
  std::vector<std::string> args;
  const boost::json::value* a = event.if_contains("a");
  if (!a) return args;
  if (!a->is_array()) throw std::invalid_argument("a signal's arguments \"a\" must be an array");
  for (const auto& arg : a->as_array()) args.push_back(signalArgument(arg));
  return args;
}

bool isStringField(const boost::json::object& o, const char* name) {
  const boost::json::value* v = o.if_contains(name);
  return v && v->is_string();
}

void validateMediaState(const boost::json::value& state) {
  if (!state.is_array() || state.as_array().size() != 2 || !state.as_array()[0].is_bool())
    throw std::invalid_argument("a media state must be [paused, readyState]");
  wholeNumber(state.as_array()[1], "a media readyState");
}

// A signal's event {"s": "<owner id>.<signal name>", "a": [...]}, or one for the session
// itself {"t": "path" | "close" | "keepalive", ...}.
void validateEvent(const boost::json::value& event) {
  const boost::json::object* o = event.if_object();
  if (!o || !(isStringField(*o, "s") || isStringField(*o, "t")))
    throw std::invalid_argument("an event must be an object with a signal \"s\" or a type \"t\"");
  if (isStringField(*o, "s")) signalArguments(*o);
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
            {state[0].as_bool() ? "1" : "0", std::to_string(readyState)});
  }
}

void EventDispatcher::dispatchEvent(const boost::json::object& event) {
  if (isStringField(event, "s"))
    return deliver(stringField(event, "s"), signalArguments(event));
  const std::string type = stringField(event, "t");
  if (type == "path")
    app_.impl().browserPathChanged(stringField(event, "p"));
  else if (type == "close")
    closeRequested_ = true;
  // "keepalive" and unknown types need nothing: the request itself kept the session alive.
}

void EventDispatcher::deliver(const std::string& name, const std::vector<std::string>& args) {
  EventSignalBase* signal = app_.impl().findSignal(name);
  if (!signal) return;
  WObject* owner = signal->owner();
  if (auto* timer = dynamic_cast<WTimer*>(owner); timer && !timer->isActive()) return;
  if (auto* widget = dynamic_cast<WWidget*>(owner))
    if (!signal->reportsState() && !widget->isVisible()) return;
  signal->emitFromBrowser(args);
}

}  // namespace web
}  // namespace Wt
