/*
 * Sums frames and seconds as stamps arrive: a step within the threshold extends the stretch, any
 * other is a break. With threshold 5, steps 1, 1, 9 give one break and 1+1+1+1 = 4 seconds.
 */
#include "recording/timeline.h"

namespace kesto::recording {

void Timeline::Add(std::int32_t frame, StampTime when) {
  ++frames_;
  if (!last_) {
    seconds_ += 1;
  } else {
    const std::int64_t step = (when - last_->second).count();
    if (step < 0 || step > gapSeconds_) {
      ++breakCount_;
      if (breaks_.size() < ListedBreaks) {
        breaks_.push_back({step < 0 ? TimelineBreak::Backwards : TimelineBreak::Gap, last_->first, frame,
                           last_->second, when});
      }
      seconds_ += 1;  // a new stretch begins with its first second
    } else {
      seconds_ += step;
    }
  }
  last_ = {frame, when};
}

}  // namespace kesto::recording
