#include "jobs/clip_timing.h"

#include <algorithm>
#include <numeric>

namespace kesto::jobs {
namespace {

// a * b / c, rounded to the nearest, for the non-negative values used here.
std::int64_t ScaledRounded(std::int64_t a, std::int64_t b, std::int64_t c) {
  return static_cast<std::int64_t>((static_cast<__int128>(a) * b + c / 2) / c);
}

// The ticks a second for runs of these lengths: their least common multiple
// where the container keeps it, else the finest 1000 x 2^k it keeps that
// parts the longest run into distinct ticks.
std::int64_t TicksPerSecond(const std::vector<std::int64_t>& runs, std::int64_t limit) {
  std::int64_t lcm = 1, longest = 1;
  for (const std::int64_t n : runs) {
    longest = std::max(longest, n);
    if (lcm <= limit) lcm = std::lcm(lcm, n);  // both at most about 2^20: no overflow
  }
  if (lcm <= limit) return lcm;
  std::int64_t ticks = MillisecondTicks;
  while (ticks < longest && ticks * 2 <= limit) ticks *= 2;
  return ticks;
}

}  // namespace

std::int64_t PlaceInSecond(std::int64_t k, std::int64_t n, std::int64_t ticks) {
  return n <= ticks ? ScaledRounded(k, ticks, n) : k;
}

ClipTiming::ClipTiming(std::int64_t gapSeconds, std::optional<std::pair<int, int>> rate, std::int64_t tickLimit)
    : gapSeconds_(gapSeconds), rate_(rate), tickLimit_(std::max(tickLimit, MillisecondTicks)), timeline_(gapSeconds) {}

std::string ShownStamp(const recording::FrameStamp& stamp) { return stamp.Date + " " + stamp.Time; }

void ClipTiming::Add(std::int32_t frame, std::optional<recording::StampTime> when, const recording::FrameStamp& shown,
                     bool newPiece) {
  newPiece = newPiece && !frames_.empty();
  if (frames_.empty() || newPiece) chapters_.push_back({frames_.size(), ShownStamp(shown)});
  // The recording's breaks are told between frames of one piece alone.
  if (newPiece) timeline_.StartStretch();
  if (when) {
    const std::int64_t before = timeline_.BreakCount();
    timeline_.Add(frame, *when);
    // Chapters only for the listed breaks: a clock that jumps at every
    // frame would otherwise give one per frame.
    if (timeline_.BreakCount() > before && timeline_.BreakCount() <= static_cast<std::int64_t>(timeline_.Breaks().size())) {
      chapters_.push_back({frames_.size(), ShownStamp(shown)});
    }
  }
  const std::int64_t step = when && lastWhen_ ? (*when - *lastWhen_).count() : 0;
  if (when) lastWhen_ = when;
  frames_.push_back({frame, when, newPiece, step});
}

ClipPlan ClipTiming::Plan() && {
  ClipPlan plan;
  plan.Frames.reserve(frames_.size());
  const auto firstStamp = std::find_if(frames_.begin(), frames_.end(), [](const Added& a) { return a.When.has_value(); });
  // Where frame k's time ends: the next frame's start, or for the last one
  // its own end.
  std::int64_t end = 0;

  if (rate_ || firstStamp == frames_.end()) {
    // Frame k at k / rate; without any real stamp, one frame a second.
    const auto [num, den] = rate_.value_or(std::pair{1, 1});
    plan.TickNum = den;
    plan.TickDen = num;
    for (std::size_t k = 0; k < frames_.size(); ++k) {
      const Added& a = frames_[k];
      // Every frame follows the one before: a break, or the time between
      // pieces, is closed up all the same.
      const bool closed = k > 0 && (a.NewPiece || a.Step < 0 || a.Step > gapSeconds_);
      plan.Frames.push_back({a.Frame, 0, 0, static_cast<std::int64_t>(k), 1, closed ? a.Step : 0});
    }
    end = static_cast<std::int64_t>(frames_.size());
  } else {
    // Runs of frames that share a stamp, each spread over its second.
    std::vector<std::size_t> runStarts{0};
    std::vector<std::int64_t> runs, steps;  // steps[r]: seconds from run r to r + 1; 0 closes it up
    recording::StampTime stamp = *firstStamp->When;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
      const auto& when = frames_[i].When;
      if (!frames_[i].NewPiece && (!when || *when == stamp)) continue;
      runs.push_back(static_cast<std::int64_t>(i - runStarts.back()));
      steps.push_back(frames_[i].NewPiece || !when ? 0 : (*when - stamp).count());
      if (when) stamp = *when;
      runStarts.push_back(i);
    }
    runs.push_back(static_cast<std::int64_t>(frames_.size() - runStarts.back()));
    const std::int64_t ticks = TicksPerSecond(runs, tickLimit_);
    plan.TickNum = 1;
    plan.TickDen = ticks;

    // The ticks the runs after each one take at the least, every step
    // after it closed up: a step is kept only where they still fit.
    std::vector<std::int64_t> after(runs.size() + 1, 0);
    for (std::size_t r = runs.size(); r-- > 0;) after[r] = after[r + 1] + std::max(ticks, runs[r]);
    std::int64_t base = 0;  // where the run starts in the clip, in ticks
    std::int64_t closedUp = 0;  // the recording time left out before the run
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const std::int64_t n = runs[r];
      // A second with more frames than ticks lasts a tick a frame.
      const std::int64_t length = std::max(ticks, n);
      const auto at = [&](std::int64_t k) { return base + PlaceInSecond(k, n, ticks); };
      for (std::int64_t k = 0; k < n; ++k) {
        plan.Frames.push_back(
            {frames_[runStarts[r] + static_cast<std::size_t>(k)].Frame, 0, 0, at(k), 0, k == 0 ? closedUp : 0});
      }
      closedUp = 0;
      end = at(n);
      if (r == steps.size()) break;
      // A step within the gap stays; a break, or a step that would carry
      // the clip past its longest, goes on right after the second before.
      const std::int64_t step = steps[r];
      const bool kept = step > 0 && step <= gapSeconds_ && step <= MaxClipSeconds &&
                        base + std::max(step * ticks, length) + after[r + 1] <= MaxClipSeconds * ticks;
      base += kept ? std::max(step * ticks, length) : length;
      if (!kept) closedUp = frames_[runStarts[r + 1]].Step;
    }
  }
  for (std::size_t k = 0; k < plan.Frames.size(); ++k) {
    ClipFrame& f = plan.Frames[k];
    f.Duration = (k + 1 < plan.Frames.size() ? plan.Frames[k + 1].Start : end) - f.Start;
    f.StartUs = ScaledRounded(f.Start, MicrosPerSecond * plan.TickNum, plan.TickDen);
  }
  const std::int64_t endUs = ScaledRounded(end, MicrosPerSecond * plan.TickNum, plan.TickDen);
  for (std::size_t k = 0; k < plan.Frames.size(); ++k) {
    plan.Frames[k].DurationUs = (k + 1 < plan.Frames.size() ? plan.Frames[k + 1].StartUs : endUs) - plan.Frames[k].StartUs;
  }

  for (std::size_t c = 0; c < chapters_.size(); ++c) {
    const std::int64_t start = plan.Frames[chapters_[c].Index].StartUs;
    const std::int64_t next = c + 1 < chapters_.size() ? plan.Frames[chapters_[c + 1].Index].StartUs : endUs;
    plan.Chapters.push_back({start, next, std::move(chapters_[c].Title)});
  }
  plan.Timeline = std::move(timeline_);
  return plan;
}

}  // namespace kesto::jobs
