// Building a recording's stamp index: every slot header read once, in frame
// order, with progress and a stop request heard between frames; the build
// shared with those who wait for it; and going to a time by halving before
// the index has come.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "jobs/job_control.h"
#include "recording/frame_reader.h"
#include "recording/frame_search.h"
#include "recording/stamp_index.h"

namespace kesto::jobs {

// Stamps of frames from First on, as they were read.
struct StampChunk {
  std::int32_t First = 0;
  std::vector<std::optional<recording::StampTime>> Stamps;
};

// Stamps handed on at a time while the index is built: often enough for the
// timeline to grow smoothly, seldom enough to cost nothing.
inline constexpr std::int32_t StampChunkFrames = 8192;

// The index of every frame of the open recording; nothing when stopped.
// chunk, when given, hears the stamps read every chunkFrames frames and at
// the end, on the job's thread.
std::optional<recording::StampIndex> BuildStampIndex(recording::ReadableRecording& recording,
                                                     const JobControl& control,
                                                     const std::function<void(StampChunk)>& chunk = {},
                                                     std::int32_t chunkFrames = StampChunkFrames);

// One index being built, for whoever needs it before it is done: they wait
// for it instead of reading every header a second time.
class StampIndexBuild {
 public:
  // The builder's progress, passed on to those waiting.
  void Report(std::int64_t done, std::int64_t total);
  // The index, or nothing when the build stopped; wakes those waiting.
  void Finish(std::shared_ptr<const recording::StampIndex> index);
  bool Finished() const;
  // Waits until the build has finished or control is cancelled; the index,
  // or nothing when either stopped.
  std::shared_ptr<const recording::StampIndex> Wait(const JobControl& control) const;

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool finished_ = false;
  std::shared_ptr<const recording::StampIndex> index_;
  std::int64_t done_ = 0, total_ = 0;
};

// The first frame stamped at or after moment, found by halving over the
// recording's stamps (some forty headers read); FellBack when the stamps
// looked at do not rise, where only an index of every stamp answers.
// Nothing when stopped.
std::optional<recording::SearchResult> HalveToTime(recording::ReadableRecording& recording,
                                                   recording::StampTime moment, const JobControl& control);

}  // namespace kesto::jobs
