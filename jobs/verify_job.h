// Verify: every frame of a recording read, header and JPEG data, by default
// decoded as the window shows it, and counted good, incomplete, bad or
// unreadable, with the stamps' span and the breaks in its timeline.
#pragma once

#include <cstdint>
#include <optional>

#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "recording/frame_ranges.h"
#include "recording/frame_reader.h"
#include "recording/timeline.h"

namespace kesto::jobs {

// What makes a frame good.
enum class FrameCheck {
  Picture,  // the whole verdict: valid slot, JPEG data read, picture drawn (incomplete when the decoder warned)
  Slot,     // valid slot and JPEG data read, the picture not decoded: never incomplete
};

struct VerifyRequest {
  std::int64_t GapSeconds = 10;
  FrameCheck Check = FrameCheck::Picture;
  // Threads reading frames, each with its own files and decoder; 0 is one
  // per processor. The findings are the same whatever the number.
  int Threads = 0;
};

struct StampedFrame {
  std::int32_t Frame = 0;
  recording::StampTime When;
};

struct VerifyFindings {
  explicit VerifyFindings(std::int64_t gapSeconds) : Timeline(gapSeconds) {}

  recording::FrameRanges Good, Incomplete, Bad, Unreadable;  // together every frame read
  // Valid headers whose stamp names no real date-time.
  recording::FrameRanges Impossible;
  std::optional<StampedFrame> First, Last;  // of the real stamps
  SkippedFrames NotGood;                    // the bad and the unreadable frames
  SkippedFrames Warned;                     // the incomplete frames, with the decoder's warning
  recording::Timeline Timeline;             // breaks: backwards, or gaps over gapSeconds
  bool Cancelled = false;                   // stopped early; the findings are partial
};

// Reads every frame of the open recording; the findings come in frame order.
// Each thread beyond the first opens the recording's path again.
VerifyFindings Verify(recording::ReadableRecording& recording, const VerifyRequest& request,
                      const JobControl& control);

}  // namespace kesto::jobs
