// Finding the first frame, in the recording's order, whose stamp is at or
// after a moment. Frames without a usable stamp never match.
//
// Only reading every frame before the answer proves it: any frame left
// unread could carry a later stamp, whatever its neighbours say. So the
// exact search walks from the start and stops at the first match. Where
// the caller knows the stamps only ever go forward, a binary search reads
// about log2(N) headers; it falls back to the walk as soon as the frames
// it looked at are out of order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "recording/stamp_time.h"

namespace kesto::recording {

// The stamp of a frame, or nothing when it has no usable one.
using StampReader = std::function<std::optional<StampTime>(std::int32_t frame)>;

struct SearchResult {
  std::optional<std::int32_t> Frame;
  bool FellBack = false;  // the binary search saw disorder and walked instead
};

// The first frame of 0 .. total - 1 stamped at or after moment.
SearchResult FindByWalk(std::int32_t total, StampTime moment, const StampReader& stampOf);

// The halving alone: the frame it finds when the stamps it looked at rise;
// FellBack and no frame when they do not, for the caller to turn to the
// walk or to an index of every stamp.
SearchResult FindByHalving(std::int32_t total, StampTime moment, const StampReader& stampOf);

// The same, trusting that the usable stamps never go backwards.
SearchResult FindInOrder(std::int32_t total, StampTime moment, const StampReader& stampOf);

// The stamps the recording starts and ends with, to say what it holds: the
// first usable one from frame 0 on and the last one from frame total - 1
// back. Both are missing when no frame has one.
struct StampEnds {
  std::optional<StampTime> First, Last;
};
StampEnds FindStampEnds(std::int32_t total, const StampReader& stampOf);

}  // namespace kesto::recording
