#include "tests/support/frame_slots.h"

#include <stdexcept>

#include "tools/writer/test_picture.h"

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

}  // namespace kesto::testing
