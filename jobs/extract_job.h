// Extract: every frame of a stretch that the window shows (good or incomplete) written into a folder as a JPEG
// file, byte for byte the slot's data, named after its stamp and frame
// number (YYMMDD_HHMMSS_frameN.jpg). An existing file is never replaced:
// its frame is skipped and the rest go on.
#pragma once

#include <optional>
#include <string>

#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_ranges.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct ExtractRequest {
  std::optional<recording::FrameBound> From, To;  // the recording's ends when missing
  std::string Folder;                             // created when missing
  // The pictures go into a new folder made inside Folder, never among what
  // Folder holds: STAMP_frameA-B (the first stamp of frames A to B, as the
  // pictures' names start, or frameA-B where none has one), then _2, _3...
  // after it while the name is taken.
  bool InNewFolder = false;
};

struct ExtractReport {
  recording::FrameSpan Span;
  std::string Folder;  // where the pictures went
  recording::FrameRanges Written;
  SkippedFrames Skipped;  // not written: bad, unreadable, or a file of its name was there
  SkippedFrames Incomplete;  // written, though the decoder warned about their pictures
  std::int64_t NotReplaced = 0;  // of them good, but a file of its name was there
  bool Cancelled = false;
  // Why writing stopped before the end ("FILE: what"); the report tells
  // what was done until then.
  os::Status Stopped;
};

// The report, or why nothing could start ("WHERE: what": no frames in the
// bounds, a folder that cannot be made; a new folder's failure names the
// folder it was to be made in).
os::Result<ExtractReport> Extract(recording::ReadableRecording& recording, const ExtractRequest& request,
                                        const JobControl& control);

}  // namespace kesto::jobs
