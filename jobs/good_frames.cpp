/*
 * Walks a span in frame order and passes each frame the reader calls good to a callback, noting
 * the others as skipped; a cancel or a failed callback ends the walk early.
 */
#include "jobs/good_frames.h"

namespace kesto::jobs {

WalkEnd ForEachGoodFrame(recording::FrameReader& reader, recording::FrameSpan span, const JobControl& control,
                         SkippedFrames& skipped,
                         const std::function<platform::Status(const recording::FrameRead&)>& use) {
  // Widened to 64 bits before subtracting; frames 10 to 14 give 5.
  const std::int64_t count = static_cast<std::int64_t>(span.Last) - span.First + 1;
  for (std::int32_t frame = span.First; frame <= span.Last; ++frame) {
    if (control.Cancelled()) return {true, {}};
    const recording::FrameRead read = reader.ReadFrame(frame);
    if (read.State != recording::FrameState::Good) {
      skipped.Add(reader, read);
    } else if (platform::Status used = use(read); !used.Ok()) {
      return {false, std::move(used)};
    }
    control.Report(static_cast<std::int64_t>(frame) - span.First + 1, count);
  }
  return {};
}

}  // namespace kesto::jobs
