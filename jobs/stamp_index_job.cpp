/*
 * Gathers the stamp of each frame header in frame order; a stop gives up the partial index, while
 * a recording without frames gives an empty one, control never asked.
 */
#include "jobs/stamp_index_job.h"

namespace kesto::jobs {

std::optional<recording::StampIndex> BuildStampIndex(recording::ReadableRecording& recording,
                                                     const JobControl& control) {
  recording::StampIndex index;
  const std::int32_t total = recording.TotalFrames();
  for (std::int32_t frame = 0; frame < total; ++frame) {
    if (control.Cancelled()) return std::nullopt;
    index.Add(recording.Reader().ReadHeader(frame).When);
    control.Report(std::int64_t{frame} + 1, total);
  }
  return index;
}

}  // namespace kesto::jobs
