// One pass over the header blocks of every slot of some data files, each
// slot judged as the frame reader judges it, no picture read. The slots of
// the files, one file after another, go through the ordered pass
// (jobs/ordered_frames.h) in chunks of consecutive slots that several
// threads read at once, each with handles of its own: a card's latency is
// waited for on all of them together, not slot after slot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_control.h"
#include "recording/slot.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {

struct PassFile {
  std::string Path;
  std::uint32_t Slots = 0;  // read slots 0 to Slots - 1
};

// A slot whose header names a frame.
struct FrameSlot {
  std::uint32_t Slot = 0;
  recording::SlotHeader Header;
  std::optional<recording::StampTime> When;  // none when the stamp names no real time
};

struct HeaderPass {
  // For each file given, its slots that hold a frame, in slot order; those
  // of a file that could not be opened again are missing.
  std::vector<std::vector<FrameSlot>> Files;
  // Stopped early: the frames of the slots taken before the stop, which
  // are all the slots of the files before one, and the first slots of it.
  bool Cancelled = false;
};

// Reads every slot header of files on threads threads (0: one per
// processor). The progress, in slots, is told after each slot taken, on
// the caller's thread; the stop request is heard between slots.
HeaderPass ReadFrameSlots(const std::vector<PassFile>& files, const JobControl& control, int threads = 0);

}  // namespace kesto::jobs
