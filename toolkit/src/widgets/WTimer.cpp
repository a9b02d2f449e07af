#include <Wt/WTimer>

#include "web/ApplicationImpl.h"

namespace Wt {

WTimer::WTimer(WObject* parent)
    : WObject(parent), impl_(web::ApplicationImpl::current()), timeout_("timeout", this) {
  if (impl_) impl_->registerTimer(this);
  // Connected first, so that handlers already see a single-shot timer as inactive (and may
  // start it again).
  timeout_.connect(this, &WTimer::timedOut);
}

WTimer::~WTimer() {
  if (!impl_) return;
  if (active_) impl_->queueTimerGone(id());
  impl_->unregisterTimer(this);
}

void WTimer::start() {
  active_ = true;
  if (impl_) impl_->queueTimer(id(), interval_);
}

void WTimer::stop() {
  if (!active_) return;
  active_ = false;
  if (impl_) impl_->queueTimer(id(), -1);
}

void WTimer::timedOut() {
  if (singleShot_) stop();
}

}  // namespace Wt
