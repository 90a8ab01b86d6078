// The activity of a stretch for the commands that ask about it (activity,
// export --events-only): the scan kept in the user's cache folder when it
// has one, else a scan under a JobLine that is kept for next time; and
// --region, read by the one region rule and held against the frames' size.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "jobs/activity.h"
#include "jobs/activity_job.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "tools/command_line.h"
#include "tools/options.h"

namespace kesto::tag {

// --region's region, none when not given; the complaint for a wrong one.
os::Result<std::optional<jobs::PictureRegion>> ParseRegionOption(const Options& options);

struct FoundActivity {
  jobs::ActivityScan Scan;
  bool Cached = false;  // from the cache, not scanned now
  int Signal = 0;       // the signal that stopped the scan (Scan.Cancelled), or 0
  // Fails, a wrong command line, when the region does not fit in the
  // frames' picture: then Scan is nothing to go by.
  os::Status RegionFits;
};

// The activity of span in the open recording. A region that does not fit is
// told before any scan when a frame near the start of span names its
// picture's size, else once the scan knows it. Fails when the scan cannot
// run; a note on the error stream when it cannot be kept.
os::Result<FoundActivity> FindActivity(recording::ReadableRecording& recording, recording::FrameSpan span,
                                       const std::optional<jobs::PictureRegion>& region, Streams streams);

// The events of a scan in region as the pieces of a video (export
// --events-only), in frame order; fails, naming path and the scan's span,
// when there are none.
os::Result<std::vector<recording::FrameSpan>> EventPieces(const jobs::ActivityScan& scan,
                                                          const std::optional<jobs::PictureRegion>& region,
                                                          const std::string& path);

}  // namespace kesto::tag
