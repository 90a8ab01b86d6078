/*
 * Walks a JPEG's marker segments from the start-of-image bytes until a frame header yields the
 * size.
 */
#include "tools/jpeg_size.h"

namespace kesto::tag {

std::optional<PictureSize> JpegPictureSize(std::span<const std::uint8_t> jpeg) {
  if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return std::nullopt;
  std::size_t at = 2;
  while (at + 4 <= jpeg.size()) {
    if (jpeg[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = jpeg[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      at += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // no frame header before the data
    // Big-endian; it counts its own two bytes but not the marker's two.
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    // SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC).
    const bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frameHeader) {
      // Length, precision, height and width take 7 bytes after the marker, so the width ends at at
      // + 8.
      if (length < 7 || at + 9 > jpeg.size()) return std::nullopt;
      const int height = jpeg[at + 5] << 8 | jpeg[at + 6];
      const int width = jpeg[at + 7] << 8 | jpeg[at + 8];
      if (width == 0 || height == 0) return std::nullopt;
      return PictureSize{width, height};
    }
    if (length < 2) return std::nullopt;
    // The marker adds two: a segment at 2 with length 16 leads to 20.
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace kesto::tag
