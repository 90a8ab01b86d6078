// The slots of the small test recordings: frame n stamped n seconds after
// 2010/04/01 09:00:00, holding the writer's scene of frame n, so both the
// stamp and the picture tell which frame a test is looking at.
#pragma once

#include <vector>

#include "writer/recording_writer.h"

namespace kesto::testing {

// The stamp of frame n (0 <= n < 3600).
writer::SlotStamp FrameStamp(int n);

// The stamp s seconds after 2010/04/01 09:00:00 (within that day).
writer::SlotStamp StampAtSecond(int s);

// A valid slot of frame n: its stamp and a baseline picture of the scene.
writer::SlotSpec SceneSlot(int n, int width = 352, int height = 288);

// Frames 0 .. seconds.size() - 1, frame n stamped seconds[n] after
// 2010/04/01 09:00:00 (within that day) and holding scene n: recordings with
// gaps and steps backwards.
std::vector<writer::SlotSpec> SlotsStampedAt(const std::vector<int>& seconds);

}  // namespace kesto::testing
