// The breaks in a recording's timeline: stamps that go backwards from one
// frame to the next, and gaps longer than a threshold. Frames without a
// usable stamp (bad, unreadable, impossible date) are passed over: a break
// is always between two frames that both have one.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "recording/stamp_time.h"

namespace kesto::recording {

// The longest step one stamp can make to another: from the first moment of
// year 2000 to the first of 2256 (a stamp's year is 2000 + one byte). A
// longer gap keeps every step that a shorter one would.
inline constexpr std::int64_t LongestStampStepSeconds =
    (std::chrono::sys_days{std::chrono::year{2256} / 1 / 1} - std::chrono::sys_days{std::chrono::year{2000} / 1 / 1})
        .count() * std::int64_t{86400};

struct TimelineBreak {
  enum Kind { Backwards, Gap };
  Kind What = Gap;
  std::int32_t FromFrame = 0;
  std::int32_t ToFrame = 0;
  StampTime From;
  StampTime To;
  std::int64_t Seconds() const { return (To - From).count(); }
};

class Timeline {
 public:
  explicit Timeline(std::int64_t gapSeconds) : gapSeconds_(gapSeconds) {}

  // Adds the next frame with a usable stamp, in the recording's order.
  void Add(std::int32_t frame, StampTime when);
  // The next frame added starts a stretch of its own, with no break before
  // it: a piece cut from further on (an exported event).
  void StartStretch() { last_.reset(); }

  // Breaks listed: the first ListedBreaks, so that a recording whose clock
  // jumps at every frame costs no more memory than a sane one.
  static constexpr std::size_t ListedBreaks = 1000;
  const std::vector<TimelineBreak>& Breaks() const { return breaks_; }
  // All breaks, the listed ones and the rest.
  std::int64_t BreakCount() const { return breakCount_; }
  // The stretches between breaks, added up: frames and the seconds they
  // cover, each stretch counting its last second in full (frames stamped
  // 10:00:00 to 10:00:09 cover ten seconds). Together they give the rate
  // the frames were recorded at.
  std::int64_t StretchFrames() const { return frames_; }
  std::int64_t StretchSeconds() const { return seconds_; }

 private:
  std::int64_t gapSeconds_;
  std::optional<std::pair<std::int32_t, StampTime>> last_;
  std::vector<TimelineBreak> breaks_;
  std::int64_t breakCount_ = 0;
  std::int64_t frames_ = 0;
  std::int64_t seconds_ = 0;
};

}  // namespace kesto::recording
