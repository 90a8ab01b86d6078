// The walk extract and export share: the frames of some spans in order,
// each judged as the window judges it, on several threads (the ordered pass
// of ordered_frames.h); the good and the incomplete ones handed on in frame
// order (the window shows both), the incomplete ones also listed, the bad
// and unreadable ones noted as skipped; the progress told after every frame
// and a stop request heard before each.
#pragma once

#include <functional>
#include <vector>

#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct WalkEnd {
  bool Cancelled = false;
  os::Status Stopped;  // what use failed with; the walk ended there
};

// Walks the spans (in order and apart) of the open recording; use gets each
// frame the window shows, on the caller's thread, and may stop the walk by
// failing. threads judge the frames, each with its own files and decoder; 0
// is one per processor but one, the one left for use. drawsCleanly, when
// given, names frames whose pictures are already known to draw cleanly
// from their slot as read (good, its data read in full): those are not
// decoded again. It is asked on the judging threads.
WalkEnd ForEachShowableFrame(recording::ReadableRecording& recording, const std::vector<recording::FrameSpan>& spans,
                             int threads, const JobControl& control, SkippedFrames& skipped, SkippedFrames& incomplete,
                             const std::function<os::Status(const recording::FrameRead&)>& use,
                             const std::function<bool(const recording::FrameRead&)>& drawsCleanly = {});

}  // namespace kesto::jobs
