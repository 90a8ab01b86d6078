// The walk extract and export share: the frames of a span in order, each
// judged as the window judges it; the good and the incomplete ones handed
// on (the window shows both), the incomplete ones also listed, the bad and
// unreadable ones noted as skipped; the progress told after every frame
// and a stop request heard before each.
#pragma once

#include <functional>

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

// Walks span through reader; use gets each frame the window shows and may
// stop the walk by failing.
WalkEnd ForEachShowableFrame(recording::FrameReader& reader, recording::FrameSpan span, const JobControl& control,
                             SkippedFrames& skipped, SkippedFrames& incomplete,
                             const std::function<os::Status(const recording::FrameRead&)>& use);

}  // namespace kesto::jobs
