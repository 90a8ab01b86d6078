// The picture size a JPEG file declares, read from its frame header without
// decoding anything.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace kesto::tag {

struct PictureSize {
  int Width = 0;
  int Height = 0;
};

// Width and height from the first frame header (SOF0 to SOF15), or nothing
// when the bytes are no JPEG or end before one.
std::optional<PictureSize> JpegPictureSize(std::span<const std::uint8_t> jpeg);

}  // namespace kesto::tag
