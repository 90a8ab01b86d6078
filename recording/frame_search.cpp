#include "recording/frame_search.h"

#include <map>

namespace kesto::recording {

SearchResult FindByWalk(std::int32_t total, StampTime moment, const StampReader& stampOf) {
  for (std::int32_t frame = 0; frame < total; ++frame) {
    const auto when = stampOf(frame);
    if (when && *when >= moment) return {frame, false};
  }
  return {};
}

SearchResult FindByHalving(std::int32_t total, StampTime moment, const StampReader& stampOf) {
  std::map<std::int32_t, StampTime> seen;
  std::optional<std::int32_t> best;
  std::int32_t low = 0;
  std::int32_t high = total;
  while (low < high) {
    const std::int32_t middle = low + (high - low) / 2;
    // The first frame from the middle on that has a stamp.
    std::int32_t probe = middle;
    std::optional<StampTime> when;
    for (; probe < high; ++probe) {
      when = stampOf(probe);
      if (when) break;
    }
    if (!when) {
      high = middle;
      continue;
    }
    seen.emplace(probe, *when);
    if (*when >= moment) {
      best = probe;
      high = middle;
    } else {
      low = probe + 1;
    }
  }
  // The frames looked at must be in order, or the halving proved nothing.
  const StampTime* previous = nullptr;
  for (const auto& [frame, when] : seen) {
    if (previous && when < *previous) return {std::nullopt, true};
    previous = &when;
  }
  return {best, false};
}

SearchResult FindInOrder(std::int32_t total, StampTime moment, const StampReader& stampOf) {
  const SearchResult halved = FindByHalving(total, moment, stampOf);
  if (!halved.FellBack) return halved;
  return {FindByWalk(total, moment, stampOf).Frame, true};
}

StampEnds FindStampEnds(std::int32_t total, const StampReader& stampOf) {
  StampEnds ends;
  std::int32_t first = 0;
  for (; first < total && !ends.First; ++first) ends.First = stampOf(first);
  // The walk back stops at the frame that gave the first stamp.
  for (std::int32_t frame = total - 1; frame >= first && !ends.Last; --frame) ends.Last = stampOf(frame);
  if (!ends.Last) ends.Last = ends.First;
  return ends;
}

}  // namespace kesto::recording
