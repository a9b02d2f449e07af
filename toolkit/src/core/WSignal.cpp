/*
 * Keeps the two-way links between a signal and its slots. A signal holds shared ownership of its
 * slots, each slot knows its signal and the objects it tracks, and those objects keep weak
 * references back. Either side going away detaches the slot from the other.
 */
#include <Wt/WSignal>

#include <algorithm>

namespace Wt {

const NoClass NoClass::none;

namespace Signals {
namespace Impl {

SlotBase::~SlotBase() = default;

void SlotBase::disconnect() {
  if (!signal_) return;
  // remove() may drop the last owner of this slot, so keepAlive holds it until the method returns.
  std::shared_ptr<SlotBase> keepAlive = shared_from_this();
  SignalCore* signal = signal_;
  detach();
  signal->remove(this);
}

void SlotBase::detach() {
  // Cleared first, so a later disconnect() returns at once.
  signal_ = nullptr;
  std::vector<WObject*> tracked;
  tracked.swap(tracked_);
  for (WObject* object : tracked) object->untrackSlot(this);
}

SignalCore::~SignalCore() {
  std::vector<std::shared_ptr<SlotBase>> slots;
  slots.swap(slots_);
  // Slots that outlive the signal then see no signal and leave it alone.
  for (const std::shared_ptr<SlotBase>& slot : slots) slot->detach();
}

void SignalCore::add(const std::shared_ptr<SlotBase>& slot,
                     const std::vector<const WObject*>& tracked) {
  const bool wasConnected = isConnected();
  slot->signal_ = this;
  for (const WObject* object : tracked) {
    WObject* mutableObject = const_cast<WObject*>(object);
    // An object listed twice is tracked once.
    if (std::find(slot->tracked_.begin(), slot->tracked_.end(), mutableObject) !=
        slot->tracked_.end())
      continue;
    slot->tracked_.push_back(mutableObject);
    mutableObject->trackSlot(slot);
  }
  slots_.push_back(slot);
  // The hook runs only when the signal was not connected before this slot.
  if (!wasConnected && connectHook_) connectHook_();
}

void SignalCore::remove(SlotBase* slot) {
  auto it = std::find_if(slots_.begin(), slots_.end(),
                         [slot](const std::shared_ptr<SlotBase>& s) { return s.get() == slot; });
  if (it != slots_.end()) slots_.erase(it);
}

}  // namespace Impl

void connection::disconnect() {
  if (std::shared_ptr<Impl::SlotBase> slot = slot_.lock()) slot->disconnect();
}

bool connection::connected() const {
  std::shared_ptr<Impl::SlotBase> slot = slot_.lock();
  return slot && slot->connected();
}

}  // namespace Signals

SignalBase::~SignalBase() = default;

}  // namespace Wt
