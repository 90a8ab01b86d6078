// Every frame's stamp of a recording, read once, so that going to a time
// answers from memory what the walk over the slot headers answers
// (recording/frame_search.h) without reading them again: on a card of
// 131,072 frames read cold, the walk takes seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording/frame_search.h"
#include "recording/stamp_time.h"

namespace kesto::recording {

class StampIndex {
 public:
  // Adds the next frame's stamp, nothing for a frame without a usable one.
  void Add(std::optional<StampTime> when);

  std::int32_t Size() const { return static_cast<std::int32_t>(seconds_.size()); }
  std::optional<StampTime> StampOf(std::int32_t frame) const;

  // The first frame stamped at or after moment, exactly as FindByWalk finds
  // it over the same stamps.
  std::optional<std::int32_t> FirstAtOrAfter(StampTime moment) const;
  // The stamps the recording starts and ends with, as FindStampEnds.
  StampEnds Ends() const;

  // Each calendar day some frame is stamped on, in date order, with the
  // earliest and the latest stamp of that day.
  struct Day {
    std::chrono::sys_days Date;
    StampTime Earliest, Latest;
  };
  std::vector<Day> Days() const;

 private:
  static constexpr std::int64_t Missing = INT64_MIN;
  std::vector<std::int64_t> seconds_;  // since the epoch, or Missing
};

}  // namespace kesto::recording
