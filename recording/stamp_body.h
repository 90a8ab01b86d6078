// The main body of a recording's stamps: the span a time axis should show,
// with the few frames stamped far away from it (a clock that jumped a year
// for one frame, a short piece recorded on another day) set aside as
// outliers, so that they do not squeeze the recording into a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "recording/stamp_time.h"

namespace kesto::recording {

// A run of frames stamped From to To without a break, and how many it holds.
struct StampRun {
  StampTime From;
  StampTime To;
  std::int64_t Frames = 1;
};

struct StampBody {
  StampTime From;
  StampTime To;
  // The runs (their places in the list given) set aside, earlier than the
  // body and later than it, each in time order.
  std::vector<std::size_t> Before;
  std::vector<std::size_t> After;
};

// The body of runs given in any order. The runs at either end of their time
// order are set aside when the gap between them and the rest is longer than
// breakSeconds and than the rest's own span, and they hold fewer than 1 % of
// the frames, or are single frames fewer than half of them. A long gap
// between two parts that each hold at least 1 % is part of the body: that is
// a recording made on two days. None without runs.
std::optional<StampBody> FindStampBody(std::span<const StampRun> runs, std::int64_t breakSeconds);

}  // namespace kesto::recording
