/*
 * A value type that describes an animation as effect flags, a timing function and a duration. It
 * is empty when it has no effects or a duration of zero or less, and equality compares all three
 * fields.
 */
#include <Wt/WAnimation>

namespace Wt {

WAnimation::WAnimation() : effects_(0), timing_(Linear), duration_(0) {}

WAnimation::WAnimation(AnimationEffect effect, TimingFunction timing, int duration)
    : effects_(effect), timing_(timing), duration_(duration) {}

WAnimation::WAnimation(WFlags<AnimationEffect> effects, TimingFunction timing, int duration)
    : effects_(effects), timing_(timing), duration_(duration) {}

bool WAnimation::empty() const { return !effects_ || duration_ <= 0; }

bool WAnimation::operator==(const WAnimation& other) const {
  return effects_ == other.effects_ && timing_ == other.timing_ &&
         duration_ == other.duration_;
}

}  // namespace Wt
