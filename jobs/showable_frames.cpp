/*
 * Walks a span in frame order, judging each frame by slot and picture, and passes good and
 * incomplete ones to a callback; the others go to the skipped list.
 */
#include "jobs/showable_frames.h"

#include "jobs/frame_verdict.h"

namespace kesto::jobs {

WalkEnd ForEachShowableFrame(recording::FrameReader& reader, recording::FrameSpan span, const JobControl& control,
                             SkippedFrames& skipped, SkippedFrames& incomplete,
                             const std::function<os::Status(const recording::FrameRead&)>& use) {
  using recording::FrameState;
  const std::int64_t count = static_cast<std::int64_t>(span.Last) - span.First + 1;
  FrameJudge judge(reader);
  for (std::int32_t frame = span.First; frame <= span.Last; ++frame) {
    if (control.Cancelled()) return {true, {}};
    const recording::FrameRead read = judge.Judge(frame);
    if (read.State != FrameState::Good && read.State != FrameState::Incomplete) {
      skipped.Add(reader, read);
    } else if (os::Status used = use(read); !used.Ok()) {
      return {false, std::move(used)};
    } else if (read.State == FrameState::Incomplete) {
      // Reached only after the callback succeeded, so a frame whose use failed is not listed.
      incomplete.Add(reader, read);
    }
    // Skipped frames count too: in a span from 10 to 14, frame 12 reports 3 of 5.
    control.Report(static_cast<std::int64_t>(frame) - span.First + 1, count);
  }
  return {};
}

}  // namespace kesto::jobs
