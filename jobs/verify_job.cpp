#include "jobs/verify_job.h"

namespace kesto::jobs {

using recording::FrameState;

VerifyFindings Verify(recording::ReadableRecording& recording, std::int64_t gapSeconds, const JobControl& control) {
  VerifyFindings found(gapSeconds);
  recording::FrameReader& reader = recording.Reader();
  const std::int32_t total = recording.TotalFrames();
  for (std::int32_t frame = 0; frame < total; ++frame) {
    if (control.Cancelled()) {
      found.Cancelled = true;
      return found;
    }
    const recording::FrameRead read = reader.ReadFrame(frame);
    switch (read.State) {
      case FrameState::Good: found.Good.Add(frame); break;
      case FrameState::Bad: found.Bad.Add(frame); break;
      case FrameState::Unreadable: found.Unreadable.Add(frame); break;
    }
    if (read.State != FrameState::Good) found.NotGood.Add(reader, read);
    // A stamp counts when the header is valid, whatever became of the data.
    if (read.HeaderValid) {
      if (read.When) {
        const StampedFrame stamped{frame, *read.When};
        if (!found.First) found.First = stamped;
        found.Last = stamped;
        found.Timeline.Add(frame, *read.When);
      } else {
        found.Impossible.Add(frame);
      }
    }
    control.Report(frame + 1, total);
  }
  return found;
}

}  // namespace kesto::jobs
