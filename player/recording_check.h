// What a recording check shows: the verify job's findings laid out on the
// recording's own time. Stretches are the runs of frames between timeline
// breaks, each from its first stamp to its last; a frame's time inside a
// stretch is estimated from its place there (frames come at an even pace
// between breaks), so damaged frames without a readable stamp still find
// their place, and a place on the time axis finds its nearest frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/verify_job.h"
#include "recording/stamp_time.h"

namespace kesto::player {

struct Stretch {
  std::int32_t FirstFrame = 0, LastFrame = 0;
  recording::StampTime From, To;
};

// One line of the check's table.
struct CheckRow {
  enum Kind { Gap, Backwards, Incomplete, Bad, Unreadable };
  Kind What = Gap;
  std::int32_t Frame = 0;  // the frame the line is about; after a break, the one after it
  std::string When;        // "2024/12/31 23:40:05": the frame's own stamp, or "≈ " and an estimate
  std::string Detail;      // how long the break is, or the verdict
};

struct RecordingCheck {
  std::int64_t Good = 0, Incomplete = 0, Bad = 0, Unreadable = 0;
  bool Cancelled = false;
  // The time axis: earliest to latest stamp; no stretches when no frame has one.
  recording::StampTime Start, End;
  std::vector<Stretch> Stretches;  // in the recording's order
  std::vector<recording::StampTime> BackwardsSteps;  // where each backwards step lands
  // Bad and unreadable frames as ranges of the axis, for marking.
  std::vector<std::pair<recording::StampTime, recording::StampTime>> Damaged;
  std::vector<CheckRow> Rows;  // breaks, then the incomplete and damaged frames, each in frame order

  // A frame's time on the axis; nothing when no frame has a stamp.
  std::optional<recording::StampTime> TimeOf(std::int32_t frame) const;
  // The frame nearest to a time on the axis, in the first stretch that
  // covers it, else at the nearest stretch end.
  std::optional<std::int32_t> FrameNear(recording::StampTime when) const;
};

RecordingCheck MakeRecordingCheck(const jobs::VerifyFindings& findings);

// A stamp as the main window shows it: "2024/12/31 23:40:05".
std::string WindowTimeText(recording::StampTime when);

}  // namespace kesto::player
