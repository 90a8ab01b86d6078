/*
 * Counts the frames that continue in the ring past the newest one the index names. FindStaleIndex
 * supplies a lookup that reads a slot's stamp, and FollowStaleChain walks from slot to slot with
 * it until the stamps no longer follow on.
 */
#include "jobs/stale_index.h"

#include "recording/frame_reader.h"
#include "recording/slot_numbering.h"

namespace kesto::jobs {

using recording::FrameLocation;
using recording::StampTime;

StaleIndex FollowStaleChain(const recording::RecordingIndex& index, const SlotStampAt& stampAt, std::int64_t limit,
                            const JobControl& control) {
  StaleIndex found;
  const auto newest = recording::NewestAdmitted(index);
  if (!newest) return found;
  std::optional<StampTime> last = stampAt(*newest);
  if (!last) return found;
  found.Newest = newest;
  // Never further than once round the ring, back to the newest.
  const std::int64_t steps = recording::RingSlots(index) - 1;
  FrameLocation at = *newest;
  for (std::int64_t step = 0; step < steps; ++step) {
    // A negative limit means none. With a limit of 3, three frames may be counted and the fourth
    // step ends the walk as unfinished, its slot unread.
    if ((limit >= 0 && step >= limit) || control.Cancelled()) {
      found.Finished = false;
      break;
    }
    const auto next = recording::NextInRing(index, at);
    if (!next) break;
    const auto when = stampAt(*next);
    // Each stamp is compared with the one before it, not with the index's newest. Equal stamps
    // continue the chain; an earlier one, or a gap above ContinuingSeconds, ends it.
    if (!when || *when < *last || *when - *last > std::chrono::seconds(ContinuingSeconds)) break;
    ++found.Frames;
    last = when;
    at = *next;
    control.Report(step + 1, steps);
  }
  // One following frame is enough, even when the walk was cut short.
  found.Stale = found.Frames > 0;
  return found;
}

StaleIndex FindStaleIndex(const recording::RecordingSet& set, recording::FrameBuffer& buffer, std::int64_t limit,
                          const JobControl& control) {
  // Only a whole set is numbered by its index.
  if (!set.WhyIncomplete().empty()) return {};
  const auto stampAt = [&](FrameLocation where) -> std::optional<StampTime> {
    const auto read =
        recording::ReadSlotAsFrame(set.DataFile(where.File), where, buffer, recording::StampTexts::Skipped);
    if (read.State != recording::FrameState::Good) return std::nullopt;
    return read.When;
  };
  return FollowStaleChain(set.Index(), stampAt, limit, control);
}

}  // namespace kesto::jobs
