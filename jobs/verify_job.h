// Verify: every frame of a recording read, header and JPEG data, and
// counted good, bad or unreadable, with the stamps' span and the breaks in
// its timeline.
#pragma once

#include <cstdint>
#include <optional>

#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "recording/frame_ranges.h"
#include "recording/frame_reader.h"
#include "recording/timeline.h"

namespace kesto::jobs {

struct StampedFrame {
  std::int32_t Frame = 0;
  recording::StampTime When;
};

struct VerifyFindings {
  explicit VerifyFindings(std::int64_t gapSeconds) : Timeline(gapSeconds) {}

  recording::FrameRanges Good, Bad, Unreadable;
  // Valid headers whose stamp names no real date-time.
  recording::FrameRanges Impossible;
  std::optional<StampedFrame> First, Last;  // of the real stamps
  SkippedFrames NotGood;                    // the bad and the unreadable frames
  recording::Timeline Timeline;             // breaks: backwards, or gaps over gapSeconds
  bool Cancelled = false;                   // stopped early; the findings are partial
};

// Reads every frame of the open recording in order.
VerifyFindings Verify(recording::ReadableRecording& recording, std::int64_t gapSeconds, const JobControl& control);

}  // namespace kesto::jobs
