// The activity scan: every frame of a stretch read and its block means
// decoded on all processors but one, then compared in frame order with the
// last good frame before it (jobs/activity.h). What it keeps answers any
// region afterwards (EventsIn), and, as it reads every slot's stamp, a scan
// of the whole recording also gives the stamp index going to a time uses.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/activity.h"
#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "recording/stamp_index.h"

namespace kesto::jobs {

struct ActivityRequest {
  std::optional<recording::FrameBound> From, To;  // the recording's ends when missing
  // The region the scores told to OnFrame are for; what is kept covers the
  // whole picture whatever it is.
  std::optional<PictureRegion> Region;
  // Threads decoding, each with its own files and decoder; 0 is one per
  // processor but one, the one left for the comparison, and at least one.
  // The findings are the same whatever the number.
  int Threads = 0;
  // Each frame's score as soon as it is compared, in frame order, on the
  // thread that runs the job: a window draws its timeline from them while
  // the scan goes on.
  std::function<void(const FrameScore&)> OnFrame;
  // Every thread of the scan, the caller's included, gives way to any other
  // work (os/thread_priority.h): a window's scan never slows its playback.
  bool Background = false;
};

struct ActivityScan {
  recording::FrameSpan Span;
  ActivityTrack Track;  // one record per frame of the span, from Span.First
  // Frames not compared, each with its reason: bad, unreadable, incomplete
  // (part of its picture is the decoder's filling, which would look like
  // change), or a picture of another size than the first good frame's.
  SkippedFrames Skipped;
  bool Cancelled = false;  // stopped early: the track ends where it stopped

  // The stamp index of the recording (recording/stamp_index.h) when the
  // scan covered every one of its total frames, else nothing.
  std::optional<recording::StampIndex> StampsOfRecording(std::int32_t total) const;
};

// Scans the stretch of the open recording the bounds give; fails when no
// frame lies in them. Each thread beyond the caller's opens the recording's
// path again.
os::Result<ActivityScan> ScanActivity(recording::ReadableRecording& recording, const ActivityRequest& request,
                                      const JobControl& control);

}  // namespace kesto::jobs
