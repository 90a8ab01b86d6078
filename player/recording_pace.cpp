/*
 * Works out when a frame is due from the stamps around it, and tallies how late shown frames came.
 * The run of frames sharing one stamped second is kept after a search, so further frames inside it
 * need no stamp lookups. Lateness goes into a histogram of whole milliseconds, from which
 * quantiles are read.
 */
#include "player/recording_pace.h"

#include <algorithm>

#include "jobs/clip_timing.h"
#include "player/texts.h"

namespace kesto::player {

std::string PaceRate::Text() const {
  const std::string rate = exponent_ >= 0 ? std::to_string(1 << exponent_) : "1/" + std::to_string(1 << -exponent_);
  return texts::Filled(texts::PaceRateText, {rate});
}

std::optional<FrameDue> DueTimes::Of(std::int32_t frame) {
  if (frame < 0 || frame >= total_) return std::nullopt;
  if (frame < first_ || frame >= end_) {
    // The real stamp the frame counts under: its own, or the last before it.
    std::int32_t owner = frame;
    std::optional<recording::StampTime> when;
    for (; owner >= 0 && frame - owner < MaxRunFrames; --owner) {
      if ((when = stamps_(owner))) break;
    }
    if (!when) return std::nullopt;
    const std::int64_t second = when->time_since_epoch().count();
    // Back to the first frame of that second; frames without a stamp before
    // it belong to the second before.
    std::int32_t first = owner;
    // Unstamped frames are passed over without moving first, so the run starts on a stamped frame.
    for (std::int32_t j = owner - 1; j >= 0 && frame - j < MaxRunFrames; --j) {
      const auto other = stamps_(j);
      if (!other) continue;
      if (other->time_since_epoch().count() != second) break;
      first = j;
    }
    std::int32_t end = frame + 1;
    while (end < total_ && end - first < MaxRunFrames) {
      const auto other = stamps_(end);
      if (other && other->time_since_epoch().count() != second) break;
      ++end;
    }
    first_ = first;
    end_ = end;
    second_ = second;
  }
  const std::int64_t n = end_ - first_;
  // The run holds the frame itself, so n is at least 1; 25 frames give an interval of 40000.
  return FrameDue{second_, second_ * MicrosPerSecond + jobs::PlaceInSecond(frame - first_, n, MicrosPerSecond),
                  MicrosPerSecond / n};
}

void PaceReport::AddLateness(std::int64_t us) {
  ++Shown;
  // Rounds up, so 1001 us counts as 2 ms; early frames land in entry 0.
  const std::int64_t ms = std::clamp<std::int64_t>((us + 999) / 1000, 0, static_cast<std::int64_t>(LateMs.size()) - 1);
  ++LateMs[static_cast<std::size_t>(ms)];
}

int PaceReport::LatenessQuantileMs(double share) const {
  if (Shown == 0) return 0;
  // Rounds up to whole frames: 0.95 of 10 shown is 9.5, so 10 are wanted.
  const auto wanted = static_cast<std::int64_t>(share * static_cast<double>(Shown) + 0.999999);
  std::int64_t seen = 0;
  for (std::size_t ms = 0; ms < LateMs.size(); ++ms) {
    seen += LateMs[ms];
    if (seen >= std::max<std::int64_t>(wanted, 1)) return static_cast<int>(ms);
  }
  return static_cast<int>(LateMs.size()) - 1;
}

}  // namespace kesto::player
