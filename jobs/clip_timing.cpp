#include "jobs/clip_timing.h"

#include <algorithm>
#include <numeric>

namespace kesto::jobs {
namespace {

constexpr std::int64_t MaxTicksPerSecond = 1000;

// a * b / c, rounded to the nearest, for the non-negative values used here.
std::int64_t ScaledRounded(std::int64_t a, std::int64_t b, std::int64_t c) {
  return static_cast<std::int64_t>((static_cast<__int128>(a) * b + c / 2) / c);
}

}  // namespace

ClipTiming::ClipTiming(std::int64_t gapSeconds, std::optional<std::pair<int, int>> rate)
    : gapSeconds_(gapSeconds), rate_(rate), timeline_(gapSeconds) {}

std::string ShownStamp(const recording::FrameStamp& stamp) { return stamp.Date + " " + stamp.Time; }

void ClipTiming::Add(std::int32_t frame, std::optional<recording::StampTime> when, const recording::FrameStamp& shown) {
  if (frames_.empty()) chapters_.push_back({0, ShownStamp(shown)});
  if (when) {
    const std::int64_t before = timeline_.BreakCount();
    timeline_.Add(frame, *when);
    // Chapters only for the listed breaks: a clock that jumps at every
    // frame would otherwise give one per frame.
    if (timeline_.BreakCount() > before && timeline_.BreakCount() <= static_cast<std::int64_t>(timeline_.Breaks().size())) {
      chapters_.push_back({frames_.size(), ShownStamp(shown)});
    }
  }
  frames_.push_back({frame, when});
}

ClipPlan ClipTiming::Plan() && {
  ClipPlan plan;
  plan.Frames.reserve(frames_.size());
  const auto firstStamp = std::find_if(frames_.begin(), frames_.end(), [](const Added& a) { return a.When.has_value(); });

  if (rate_ || firstStamp == frames_.end()) {
    // Frame k at k / rate; without any real stamp, one frame a second.
    const auto [num, den] = rate_.value_or(std::pair{1, 1});
    for (std::size_t k = 0; k < frames_.size(); ++k) {
      plan.Frames.push_back({frames_[k].Frame, ScaledRounded(static_cast<std::int64_t>(k), MicrosPerSecond * den, num), 0});
    }
    plan.TickNum = den;
    plan.TickDen = num;
    const std::int64_t end = ScaledRounded(static_cast<std::int64_t>(frames_.size()), MicrosPerSecond * den, num);
    for (std::size_t k = 0; k < plan.Frames.size(); ++k) {
      plan.Frames[k].DurationUs = (k + 1 < plan.Frames.size() ? plan.Frames[k + 1].StartUs : end) - plan.Frames[k].StartUs;
    }
  } else {
    // Runs of frames that share a stamp, each spread over its second.
    recording::StampTime stamp = *firstStamp->When;
    std::int64_t baseSeconds = 0;  // where the run starts in the clip
    std::int64_t lcm = 1;
    std::size_t runStart = 0;
    const auto placeRun = [&](std::size_t end) {
      const auto n = static_cast<std::int64_t>(end - runStart);
      for (std::size_t i = runStart; i < end; ++i) {
        const auto k = static_cast<std::int64_t>(i - runStart);
        const std::int64_t start = baseSeconds * MicrosPerSecond + ScaledRounded(k, MicrosPerSecond, n);
        const std::int64_t next = baseSeconds * MicrosPerSecond + ScaledRounded(k + 1, MicrosPerSecond, n);
        plan.Frames.push_back({frames_[i].Frame, start, next - start});
      }
      if (lcm <= MaxTicksPerSecond) lcm = std::lcm(lcm, n);
    };
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const auto& when = frames_[i].When;
      if (!when || *when == stamp) continue;
      placeRun(i);
      const std::int64_t step = (*when - stamp).count();
      // A break goes on right after the second before it.
      baseSeconds += step > 0 && step <= gapSeconds_ ? step : 1;
      stamp = *when;
      runStart = i;
    }
    placeRun(frames_.size());
    // A frame before a step of several seconds lasts until the next one.
    for (std::size_t k = 0; k + 1 < plan.Frames.size(); ++k) {
      plan.Frames[k].DurationUs = plan.Frames[k + 1].StartUs - plan.Frames[k].StartUs;
    }
    plan.TickNum = 1;
    plan.TickDen = lcm <= MaxTicksPerSecond ? lcm : MaxTicksPerSecond;
  }

  const std::int64_t end = plan.DurationUs();
  for (std::size_t c = 0; c < chapters_.size(); ++c) {
    const std::int64_t start = plan.Frames[chapters_[c].Index].StartUs;
    const std::int64_t next = c + 1 < chapters_.size() ? plan.Frames[chapters_[c + 1].Index].StartUs : end;
    plan.Chapters.push_back({start, next, std::move(chapters_[c].Title)});
  }
  plan.Timeline = std::move(timeline_);
  return plan;
}

}  // namespace kesto::jobs
