/*
 * Gives each object a process-wide unique number, a parent that owns its children, and a list of
 * signal slots to disconnect when the object dies. The destructor disconnects those slots,
 * announces destroyed(), deletes the children and leaves its parent, in that order.
 */
#include <Wt/WObject>

#include <algorithm>
#include <atomic>

namespace Wt {

namespace {

// Atomic, so objects made on different threads never share a number.
std::atomic<unsigned long long> nextUniqueId{0};

std::string base36(unsigned long long n) {
  static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string result;
  // A do-while, so 0 yields "0". For 71 the last digit is 35 ('z') and then 1 remains, giving
  // "1z".
  do {
    result.insert(result.begin(), digits[n % 36]);
    n /= 36;
  } while (n != 0);
  return result;
}

}  // namespace

WObject::WObject(WObject* parent) : uniqueId_(nextUniqueId++) {
  if (parent) parent->addChild(this);
}

WObject::~WObject() {
  // Disconnecting first means no signal reaches this object's slots while it is being torn down.
  endTrackingSlots();
  if (destroyed_) destroyed_->emit(this);
  deleteChildren();
  if (parent_) parent_->removeChild(this);
  endTrackingSlots();  // connections made by destroyed() handlers or by dying children
}

Signal<WObject*>& WObject::destroyed() {
  if (!destroyed_) destroyed_ = std::make_unique<Signal<WObject*>>(this);
  return *destroyed_;
}

const std::string WObject::id() const {
  const std::string name = objectName();
  // Unnamed object 71 gives "o1z"; one named "btn" gives "btn_1z".
  if (name.empty()) return "o" + base36(uniqueId_);
  return name + "_" + base36(uniqueId_);
}

void WObject::addChild(WObject* child) {
  // A null child, or one already here, is ignored; a child of another parent is moved.
  if (!child || child->parent_ == this) return;
  if (child->parent_) child->parent_->removeChild(child);
  child->parent_ = this;
  children_.push_back(child);
}

void WObject::removeChild(WObject* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  child->parent_ = nullptr;
}

void WObject::trackSlot(const std::shared_ptr<Signals::Impl::SlotBase>& slot) {
  trackingSlots_.push_back(slot);
}

void WObject::untrackSlot(const Signals::Impl::SlotBase* slot) {
  // Expired entries are pruned in the same pass.
  trackingSlots_.erase(
      std::remove_if(trackingSlots_.begin(), trackingSlots_.end(),
                     [slot](const std::weak_ptr<Signals::Impl::SlotBase>& tracked) {
                       auto locked = tracked.lock();
                       return !locked || locked.get() == slot;
                     }),
      trackingSlots_.end());
}

void WObject::endTrackingSlots() {
  while (!trackingSlots_.empty()) {
    std::shared_ptr<Signals::Impl::SlotBase> slot = trackingSlots_.back().lock();
    // Popped before disconnecting, since disconnect() calls back into untrackSlot() and changes
    // this list.
    trackingSlots_.pop_back();
    if (slot) slot->disconnect();
  }
}

// A child's destructor may delete siblings (they then leave this list themselves), so the
// list is re-read after every deletion.
void WObject::deleteChildren() {
  while (!children_.empty()) {
    WObject* child = children_.front();
    children_.erase(children_.begin());
    // Cleared first, so the child's destructor does not call removeChild() on this list.
    child->parent_ = nullptr;
    delete child;
  }
}

}  // namespace Wt
