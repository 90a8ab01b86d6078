// Playback at the recording's own pace: the rate it plays at, and when each
// frame is due in recording time, from the stamps alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "recording/stamp_time.h"

namespace kesto::player {

inline constexpr std::int64_t MicrosPerSecond = 1000000;
// A step between two stamps longer than this (or backwards) is not waited
// out: playback goes on after it at once.
inline constexpr std::int64_t PaceBreakSeconds = 2;
// A wake later than this is taken for the loop having been held (a box open
// inside it, the window dragged), not for a slow machine: playback goes on
// from where it stands instead of leaping over what was due meanwhile.
inline constexpr std::int64_t PaceHeldUs = 1000 * 1000;

// The rate, a power of two from x1/4 to x64.
class PaceRate {
 public:
  static constexpr int Slowest = -2;
  static constexpr int Fastest = 6;

  void Faster() { exponent_ = std::min(exponent_ + 1, Fastest); }
  void Slower() { exponent_ = std::max(exponent_ - 1, Slowest); }
  void Normal() { exponent_ = 0; }
  int Exponent() const { return exponent_; }
  // "×4", "×1", "×1/2".
  std::string Text() const;
  // The wall-clock microseconds of a stretch of recording time.
  std::int64_t WallUs(std::int64_t recordingUs) const {
    return exponent_ >= 0 ? recordingUs >> exponent_ : recordingUs << -exponent_;
  }

 private:
  int exponent_ = 0;
};

// When a frame is due, in microseconds of recording time since the epoch:
// the frames of one stamped second spread evenly over it, as export places
// them. A frame whose stamp names no real time belongs to the second of the
// last real stamp before it.
struct FrameDue {
  std::int64_t Second = 0;  // the stamp it counts under, seconds since the epoch
  std::int64_t Us = 0;
  std::int64_t IntervalUs = 0;  // between the frames of its second
};

class DueTimes {
 public:
  using StampLookup = std::function<std::optional<recording::StampTime>(std::int32_t)>;
  // A second is looked for at most this far either way: a clock stuck on one
  // second for longer is taken in parts of this many frames.
  static constexpr std::int32_t MaxRunFrames = 1024;

  DueTimes(StampLookup stamps, std::int32_t totalFrames) : stamps_(std::move(stamps)), total_(totalFrames) {}

  // Nothing when no real stamp lies at or shortly before the frame.
  std::optional<FrameDue> Of(std::int32_t frame);

 private:
  StampLookup stamps_;
  std::int32_t total_;
  // The frames of the second last looked up: [first_, end_).
  std::int32_t first_ = 0, end_ = 0;
  std::int64_t second_ = 0;
};

// A frame playback shows, with the wall-clock moment it is due.
struct PacePlan {
  std::int32_t Frame = -1;
  std::optional<FrameDue> Due;
  std::int64_t WallUs = 0;
  // The step between the stamps of a break crossed right before it, in
  // seconds (negative where the clock went back); 0 for none.
  std::int64_t BreakSeconds = 0;
};

// What one playback loop keeps between its frames.
struct PaceState {
  std::optional<DueTimes> Dues;
  std::uint64_t Opens = 0;  // the recording the due times are of
  PacePlan Shown;           // the frame last shown at this pace; Frame -1 for none
  int RateExponent = 0;     // the rate it was shown at
};

// How playback at the recording's pace went: the frames shown, those it
// passed over to stay on time, and how late the shown ones came, by whole
// milliseconds (the last entry counts all later ones).
struct PaceReport {
  std::int64_t Shown = 0;
  std::int64_t PassedOver = 0;
  std::array<std::int64_t, 1001> LateMs{};
  void AddLateness(std::int64_t us);
  // The lateness by which the given share of the shown frames had come, in
  // milliseconds (rounded up); 0 when none was shown.
  int LatenessQuantileMs(double share) const;
};

}  // namespace kesto::player
