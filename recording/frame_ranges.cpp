/*
 * Folds frames that arrive in increasing order into closed ranges. Add extends or appends at the
 * back only, which keeps the ranges sorted for the binary search in Contains.
 */
#include "recording/frame_ranges.h"

#include <algorithm>

namespace kesto::recording {

void FrameRanges::Add(std::int32_t frame) {
  ++count_;
  // Widened to 64 bits so that adding 1 to the largest frame number cannot overflow.
  if (!ranges_.empty() && ranges_.back().second + static_cast<std::int64_t>(1) == frame) {
    ranges_.back().second = frame;
  } else {
    ranges_.emplace_back(frame, frame);
  }
}

std::string FrameRanges::Text() const {
  std::string text;
  for (const auto& [first, last] : ranges_) {
    if (!text.empty()) text += ", ";
    text += std::to_string(first);
    if (last != first) {
      text += '-';
      text += std::to_string(last);
    }
  }
  return text;
}

bool FrameRanges::Contains(std::int32_t frame) const {
  // The first range that ends at or after frame.
  const auto range = std::lower_bound(ranges_.begin(), ranges_.end(), frame,
                                      [](const auto& r, std::int32_t f) { return r.second < f; });
  // With 3-7 and 12, frame 9 finds the range 12-12, which begins after it, so the answer is false.
  return range != ranges_.end() && range->first <= frame;
}

}  // namespace kesto::recording
