/*
 * Turns a frame number into a slot whose scene and stamp both derive from it. SlotsStampedAt
 * builds on SceneSlot and then swaps the stamp, so pictures count up while times may jump. Numbers
 * out of range throw std::invalid_argument.
 */
#include "tests/support/frame_slots.h"

#include <stdexcept>

#include "writer/test_picture.h"

namespace kesto::testing {

writer::SlotStamp FrameStamp(int n) {
  if (n < 0 || n >= 3600) throw std::invalid_argument("test frames are stamped within one hour");
  return {10, 4, 1, 9, static_cast<std::uint8_t>(n / 60), static_cast<std::uint8_t>(n % 60)};
}

writer::SlotSpec SceneSlot(int n, int width, int height) {
  writer::SlotSpec slot;
  slot.Stamp = FrameStamp(n);
  slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(width, height, n));
  return slot;
}

writer::SlotStamp StampAtSecond(int s) {
  if (s < 0 || s >= 15 * 3600) throw std::invalid_argument("test frames are stamped within the day");
  // Hours count on from 9, so 3661 gives 10:01:01 and the last second allowed is 23:59:59.
  return {10, 4, 1, static_cast<std::uint8_t>(9 + s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
          static_cast<std::uint8_t>(s % 60)};
}

std::vector<writer::SlotSpec> SlotsStampedAt(const std::vector<int>& seconds) {
  std::vector<writer::SlotSpec> slots;
  for (std::size_t n = 0; n < seconds.size(); ++n) {
    const int s = seconds[n];
    writer::SlotSpec slot = SceneSlot(static_cast<int>(n));
    // Replaces the stamp SceneSlot made from n; as that one throws at 3600, the list can hold at
    // most 3600 entries.
    slot.Stamp = StampAtSecond(s);
    slots.push_back(slot);
  }
  return slots;
}

}  // namespace kesto::testing
