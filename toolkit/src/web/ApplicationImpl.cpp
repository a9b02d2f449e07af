#include "web/ApplicationImpl.h"

#include <algorithm>

#include "web/Renderer.h"
#include "web/SessionScope.h"

#include <Wt/WApplication>
#include <Wt/WContainerWidget>
#include <Wt/WSignal>
#include <Wt/WTimer>

namespace Wt {

// Out of line here: reaching the map takes the engine, which the public header does not see.
EventSignalBase::~EventSignalBase() {
  if (exposedIn_) exposedIn_->forgetSignal(*this);
}

void EventSignalBase::firstConnected() {
  if (exposedIn_ || !owner_) return;
  if (web::ApplicationImpl* impl = web::ApplicationImpl::current()) impl->exposeSignal(*this);
}

namespace web {

namespace {

std::string exposedName(const EventSignalBase& signal) {
  return signal.owner()->id() + "." + signal.name();
}

}  // namespace

ApplicationImpl::~ApplicationImpl() {
  // Objects that outlive the application must not reach back into it.
  for (auto& entry : signals_) entry.second->exposedIn_ = nullptr;
}

void ApplicationImpl::exposeSignal(EventSignalBase& signal) {
  signal.exposedAs_ = exposedName(signal);
  signal.exposedIn_ = this;
  signals_[signal.exposedAs_] = &signal;
}

void ApplicationImpl::forgetSignal(EventSignalBase& signal) {
  auto it = signals_.find(signal.exposedAs_);
  if (it != signals_.end() && it->second == &signal) signals_.erase(it);
  signal.exposedIn_ = nullptr;
}

void ApplicationImpl::ownerRenamed(const WObject& owner) {
  std::vector<EventSignalBase*> renamed;
  for (auto it = signals_.begin(); it != signals_.end();)
    if (it->second->owner() == &owner) {
      renamed.push_back(it->second);
      it = signals_.erase(it);
    } else {
      ++it;
    }
  for (EventSignalBase* signal : renamed) exposeSignal(*signal);
}

EventSignalBase* ApplicationImpl::findSignal(const std::string& name) const {
  auto it = signals_.find(name);
  return it == signals_.end() ? nullptr : it->second;
}

ApplicationImpl& ApplicationImpl::of(WApplication& app) { return app.impl(); }

WContainerWidget* ApplicationImpl::domRoot() const { return app_.domRoot_; }

std::string ApplicationImpl::cleanInternalPath(const std::string& path) {
  std::string clean = "/";
  for (char c : path)
    if (c != '/' || clean.back() != '/') clean += c;
  return clean;
}

ApplicationImpl* ApplicationImpl::current() {
  WApplication* app = WApplication::instance();
  return app ? &app->impl() : nullptr;
}

void ApplicationImpl::queueMediaCommand(const std::string& elementId, const std::string& command) {
  renderWidgetChanges();
  pushOp(Op{Op::Media, elementId, command});
}

void ApplicationImpl::queueTimer(const std::string& timerId, int intervalMs) {
  renderWidgetChanges();
  // Only the last word on a timer matters within one response.
  dropOps(Op::Timer, &timerId);
  Op op{Op::Timer, timerId, std::string()};
  op.interval = intervalMs;
  pushOp(op);
}

void ApplicationImpl::queueTimerGone(const std::string& timerId) {
  dropOps(Op::Timer, &timerId);
  pushOp(Op{Op::Timer, timerId, std::string()});
}

void ApplicationImpl::queuePathChange(const std::string& internalPath) {
  renderWidgetChanges();
  dropOps(Op::Path, nullptr);
  pushOp(Op{Op::Path, internalPath, std::string()});
}

void ApplicationImpl::markTitleChanged() {
  renderWidgetChanges();
  // The title goes as it is when the response is made, at the place of its last change.
  dropOps(Op::Title, nullptr);
  pushOp(Op{Op::Title, std::string(), std::string()});
}

void ApplicationImpl::pushOp(Op op) {
  op.widgetOpsBefore = widgetOps_.size();
  ops_.push_back(std::move(op));
}

void ApplicationImpl::renderWidgetChanges() {
  // Before the first page everything goes with the page. Rendering only reads widgets, so it
  // cannot queue a command and come back here.
  if (changedWidgets_.empty() || !app_.root() || !app_.root()->isRendered()) return;
  Renderer(app_).renderWidgetChanges(widgetOps_);
}

void ApplicationImpl::browserPathChanged(const std::string& internalPath) {
  const std::string path = cleanInternalPath(internalPath);
  if (path == app_.internalPath()) return;
  app_.internalPath_ = path;
  app_.internalPathChanged_.emit(path);
  // The browser is at this path already; only a change made by the handlers goes back.
  dropOps(Op::Path, &path);
}

void ApplicationImpl::dropOps(Op::Kind kind, const std::string* target) {
  ops_.erase(std::remove_if(ops_.begin(), ops_.end(),
                            [&](const Op& op) {
                              return op.kind == kind && (!target || op.target == *target);
                            }),
             ops_.end());
}

void ApplicationImpl::registerTimer(WTimer* timer) { timers_[timer->id()] = timer; }

void ApplicationImpl::unregisterTimer(WTimer* timer) { timers_.erase(timer->id()); }

WTimer* ApplicationImpl::findTimer(const std::string& id) const {
  auto it = timers_.find(id);
  return it == timers_.end() ? nullptr : it->second;
}

void ApplicationImpl::releaseConstructionScope() { app_.constructionScope_.reset(); }

std::vector<ApplicationImpl::Op> ApplicationImpl::takeOps() {
  std::vector<Op> ops;
  ops.swap(ops_);
  return ops;
}

bool ApplicationImpl::takeTitleChanged() {
  const bool changed = std::any_of(ops_.begin(), ops_.end(),
                                   [](const Op& op) { return op.kind == Op::Title; });
  dropOps(Op::Title, nullptr);
  return changed;
}

boost::json::array ApplicationImpl::takeWidgetOps() {
  boost::json::array ops;
  ops.swap(widgetOps_);
  return ops;
}

}  // namespace web
}  // namespace Wt
