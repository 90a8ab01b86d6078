// Whether the index was written before the recorder's last frames: when it
// lost power, the slots after the newest frame the index admits may hold
// frames that go on from it, which the recording then numbers as its
// oldest or not at all.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "jobs/job_control.h"
#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {

// A frame goes on from the one before it when stamped at or after it and
// at most this much later.
inline constexpr std::int64_t ContinuingSeconds = 10;

struct StaleIndex {
  bool Stale = false;
  // The newest frame the index admits, when it has one with a real stamp;
  // the Frames slots after it in ring order (recording::NextInRing) are the
  // ones that go on from it.
  std::optional<recording::FrameLocation> Newest;
  // The frames after the newest the index admits that go on from it, one
  // after the other in ring order.
  std::int64_t Frames = 0;
  // False when the limit or a stop request ended the walk early.
  bool Finished = true;
};

// The stamp of the frame a slot holds, none when it holds none or its stamp
// names no real time.
using SlotStampAt = std::function<std::optional<recording::StampTime>(recording::FrameLocation)>;

// Follows the frames that go on from the newest one the index admits
// through the ring, reading at most limit slots after it (a negative limit
// for no limit; never once round the ring).
StaleIndex FollowStaleChain(const recording::RecordingIndex& index, const SlotStampAt& stampAt, std::int64_t limit,
                            const JobControl& control = {});

// The same, reading the slot headers of set through buffer; nothing stale
// unless set opened whole through its index.
StaleIndex FindStaleIndex(const recording::RecordingSet& set, recording::FrameBuffer& buffer, std::int64_t limit,
                          const JobControl& control = {});

}  // namespace kesto::jobs
