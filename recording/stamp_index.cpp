/*
 * Keeps one number per frame, in frame order, and answers searches by handing StampOf to the
 * shared search functions in place of a header read.
 */
#include "recording/stamp_index.h"

namespace kesto::recording {

void StampIndex::Add(std::optional<StampTime> when) {
  seconds_.push_back(when ? when->time_since_epoch().count() : Missing);
}

std::optional<StampTime> StampIndex::StampOf(std::int32_t frame) const {
  if (frame < 0 || frame >= Size()) return std::nullopt;
  const std::int64_t seconds = seconds_[static_cast<std::size_t>(frame)];
  // Missing must be turned back into nothing here, or the searches would take it for a very early
  // stamp.
  if (seconds == Missing) return std::nullopt;
  return StampTime(std::chrono::seconds(seconds));
}

std::optional<std::int32_t> StampIndex::FirstAtOrAfter(StampTime moment) const {
  return FindByWalk(Size(), moment, [this](std::int32_t frame) { return StampOf(frame); }).Frame;
}

StampEnds StampIndex::Ends() const {
  return FindStampEnds(Size(), [this](std::int32_t frame) { return StampOf(frame); });
}

}  // namespace kesto::recording
