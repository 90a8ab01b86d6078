/*
 * Keeps one number of seconds per frame in the order Add is called, so a frame's number is its
 * place in the list. A frame without a stamp still takes a place, held by Missing, or later frames
 * would shift. The searches and the day list read through StampOf, which turns Missing back into
 * nothing.
 */
#include "recording/stamp_index.h"

#include <algorithm>
#include <map>

namespace kesto::recording {

void StampIndex::Add(std::optional<StampTime> when) {
  seconds_.push_back(when ? when->time_since_epoch().count() : Missing);
}

std::optional<StampTime> StampIndex::StampOf(std::int32_t frame) const {
  if (frame < 0 || frame >= Size()) return std::nullopt;
  const std::int64_t seconds = seconds_[static_cast<std::size_t>(frame)];
  if (seconds == Missing) return std::nullopt;
  return StampTime(std::chrono::seconds(seconds));
}

std::optional<std::int32_t> StampIndex::FirstAtOrAfter(StampTime moment) const {
  return FindByWalk(Size(), moment, [this](std::int32_t frame) { return StampOf(frame); }).Frame;
}

StampEnds StampIndex::Ends() const {
  return FindStampEnds(Size(), [this](std::int32_t frame) { return StampOf(frame); });
}

std::vector<StampIndex::Day> StampIndex::Days() const {
  // Sorted by date, so the days come out in order even when the clock stepped back between frames.
  std::map<std::chrono::sys_days, Day> days;
  for (std::int32_t frame = 0; frame < Size(); ++frame) {
    const auto when = StampOf(frame);
    if (!when) continue;
    const auto date = std::chrono::floor<std::chrono::days>(*when);
    const auto [day, added] = days.try_emplace(date, Day{date, *when, *when});
    if (added) continue;
    day->second.Earliest = std::min(day->second.Earliest, *when);
    day->second.Latest = std::max(day->second.Latest, *when);
  }
  std::vector<Day> ordered;
  ordered.reserve(days.size());
  for (const auto& [date, day] : days) ordered.push_back(day);
  return ordered;
}

}  // namespace kesto::recording
