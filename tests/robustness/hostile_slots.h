// Slots and pictures a hostile or damaged recording may hold, built with the
// recording writer and the fixture library's pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/frame_slots.h"
#include "tests/support/jpeg_fixtures.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::robustness {

// Frame n of a test recording: 2010/04/01 09:00:00 plus n seconds (n < 3600).
inline writer::SlotSpec GoodSlot(int n, int width = 352, int height = 288) {
  return testing::SceneSlot(n, width, height);
}

inline std::vector<writer::SlotSpec> GoodSlots(int count) {
  std::vector<writer::SlotSpec> frames;
  for (int n = 0; n < count; ++n) frames.push_back(testing::SceneSlot(n));
  return frames;
}

// A picture whose header claims width x height over the entropy data of a
// real picture of about the given size in bytes (at most one slot's 65535).
inline std::vector<std::uint8_t> ClaimingJpeg(writer::JpegKind kind, std::uint16_t width, std::uint16_t height,
                                              std::size_t aboutBytes = 8000) {
  // Grow the real picture until its data is about the size asked for.
  int side = 64;
  std::vector<std::uint8_t> jpeg = testing::SceneJpeg(side, side * 3 / 4, {kind, 98});
  while (jpeg.size() < aboutBytes) {
    const std::vector<std::uint8_t> larger = testing::SceneJpeg(side + 16, (side + 16) * 3 / 4, {kind, 98});
    if (larger.size() > 65535) break;
    side += 16;
    jpeg = larger;
  }
  testing::SetFrameSize(jpeg, width, height);
  return jpeg;
}

// Slot n carrying the given JPEG bytes under a valid header.
inline writer::SlotSpec SlotWithJpeg(int n, std::vector<std::uint8_t> jpeg) {
  writer::SlotSpec slot = GoodSlot(n, 64, 48);
  slot.Jpeg = std::move(jpeg);
  return slot;
}

}  // namespace kesto::robustness
