/*
 * Turns the findings of a verify job into what the check shows. MakeRecordingCheck first cuts the
 * recording into stretches at its timeline breaks. It then places the damaged ranges and the
 * frames without a stamp through TimeOf, which reads those stretches, so they have to be complete
 * before that. TimeOf and FrameNear map between frames and times by linear interpolation inside a
 * stretch, and fall back to the closest stretch end outside them.
 */
#include "player/recording_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kesto::player {

using recording::StampTime;

// Only the ten date characters are touched, so the text has to be at least that long.
std::string WindowTimeText(StampTime when) {
  std::string text = recording::TimeText(when);  // "YYYY-MM-DD HH:MM:SS"
  std::replace(text.begin(), text.begin() + 10, '-', '/');
  return text;
}

std::optional<StampTime> RecordingCheck::TimeOf(std::int32_t frame) const {
  if (Stretches.empty()) return std::nullopt;
  const Stretch* nearest = &Stretches.front();
  std::int64_t distance = INT64_MAX;
  for (const Stretch& s : Stretches) {
    if (frame >= s.FirstFrame && frame <= s.LastFrame) {
      // A stretch of one frame has no length to divide by.
      if (s.LastFrame == s.FirstFrame) return s.From;
      const auto span = (s.To - s.From).count();
      // Multiplying before dividing keeps the fraction: frame 150 of a stretch 100 to 200 that
      // lasts 50 seconds gives 50 * 50 / 100 = 25 seconds after From. The remainder is dropped.
      return s.From + std::chrono::seconds(span * (frame - s.FirstFrame) / (s.LastFrame - s.FirstFrame));
    }
    const std::int64_t d = std::min(std::abs(std::int64_t{frame} - s.FirstFrame), std::abs(std::int64_t{frame} - s.LastFrame));
    // On a tie the earlier stretch stays: between stretches 0-10 and 20-30, frame 15 is 5 from
    // both and gets the To of the first.
    if (d < distance) {
      distance = d;
      nearest = &s;
    }
  }
  return frame < nearest->FirstFrame ? nearest->From : nearest->To;
}

std::optional<std::int32_t> RecordingCheck::FrameNear(StampTime when) const {
  if (Stretches.empty()) return std::nullopt;
  std::optional<std::int32_t> best;
  std::int64_t distance = INT64_MAX;
  for (const Stretch& s : Stretches) {
    if (when >= s.From && when <= s.To) {
      const auto span = (s.To - s.From).count();
      // All the stamps are equal, so the time cannot tell the frames apart and span cannot be a
      // divisor.
      if (span == 0) return s.FirstFrame;
      const std::int64_t frames = s.LastFrame - s.FirstFrame;
      // Adding half the span rounds to the nearest frame: 25 frames over 10 seconds, 3 seconds in,
      // is (75 + 5) / 10 = 8.
      return static_cast<std::int32_t>(s.FirstFrame + (frames * (when - s.From).count() + span / 2) / span);
    }
    const std::int64_t before = std::abs((when - s.From).count());
    const std::int64_t after = std::abs((when - s.To).count());
    if (std::min(before, after) < distance) {
      distance = std::min(before, after);
      best = before <= after ? s.FirstFrame : s.LastFrame;
    }
  }
  return best;
}

RecordingCheck MakeRecordingCheck(const jobs::VerifyFindings& found) {
  RecordingCheck check;
  check.Good = found.Good.Count();
  check.Incomplete = found.Incomplete.Count();
  check.Bad = found.Bad.Count();
  check.Unreadable = found.Unreadable.Count();
  check.Cancelled = found.Cancelled;

  // Without a stamped frame there are no stretches, TimeOf gives nothing, and so Damaged stays
  // empty and rows without a stamp keep an empty When.
  if (found.First && found.Last) {
    // Each break closes the open stretch at its near side and opens the next at its far side:
    // first frame 0, a break from 99 to 100 and last frame 250 give 0-99 and 100-250.
    Stretch current{found.First->Frame, found.First->Frame, found.First->When, found.First->When};
    for (const recording::TimelineBreak& b : found.Timeline.Breaks()) {
      current.LastFrame = b.FromFrame;
      current.To = b.From;
      check.Stretches.push_back(current);
      current = {b.ToFrame, b.ToFrame, b.To, b.To};
      if (b.What == recording::TimelineBreak::Backwards) check.BackwardsSteps.push_back(b.To);
      const bool gap = b.What == recording::TimelineBreak::Gap;
      check.Rows.push_back({gap ? CheckRow::Gap : CheckRow::Backwards, b.ToFrame, WindowTimeText(b.To),
                            recording::DurationText(gap ? b.Seconds() : -b.Seconds())});
    }
    current.LastFrame = found.Last->Frame;
    current.To = found.Last->When;
    check.Stretches.push_back(current);
    check.Start = check.Stretches.front().From;
    check.End = check.Stretches.front().To;
    // After a backwards step the earliest or latest stamp can lie in any stretch, so all of them
    // are compared.
    for (const Stretch& s : check.Stretches) {
      check.Start = std::min(check.Start, s.From);
      check.End = std::max(check.End, s.To);
    }
  }

  for (const auto* ranges : {&found.Bad, &found.Unreadable}) {
    for (const auto& [first, last] : ranges->Ranges()) {
      const auto from = check.TimeOf(first);
      const auto to = check.TimeOf(last);
      // A range that crosses a backwards step can begin later than it ends, so its two times are
      // put in order.
      if (from && to) check.Damaged.push_back({std::min(*from, *to), std::max(*from, *to)});
    }
  }
  // Kept apart from check.Rows so that sorting by frame leaves the break rows in front.
  std::vector<CheckRow> damaged;
  const auto addRows = [&](const jobs::SkippedFrames& frames, auto kindOf) {
    for (const jobs::FrameProblem& p : frames.Problems) {
      std::string when;
      if (p.When) {
        when = WindowTimeText(*p.When);
      } else if (const auto estimate = check.TimeOf(p.Frame)) {
        when = "≈ " + WindowTimeText(*estimate);
      }
      damaged.push_back({kindOf(p.Frame), p.Frame, std::move(when), p.What});
    }
  };
  addRows(found.Warned, [](std::int32_t) { return CheckRow::Incomplete; });
  addRows(found.NotGood,
          [&](std::int32_t frame) { return found.Bad.Contains(frame) ? CheckRow::Bad : CheckRow::Unreadable; });
  // Merges the two lists by frame; being stable, it keeps a warned row ahead of a not-good row for
  // the same frame.
  std::stable_sort(damaged.begin(), damaged.end(),
                   [](const CheckRow& a, const CheckRow& b) { return a.Frame < b.Frame; });
  check.Rows.insert(check.Rows.end(), damaged.begin(), damaged.end());
  return check;
}

}  // namespace kesto::player
