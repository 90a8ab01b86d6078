// The header segments of a JPEG file, read without decoding anything: a
// file starts with SOI (FF D8), then segments "FF marker length(2, big-endian)
// payload" up to the first scan (SOS, FF DA). The frame header (one of SOF0
// to SOF15) holds the picture size at bytes 5 to 8 of its segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kesto::recording {

// SOF0 to SOF15, less DHT (C4), JPG (C8) and DAC (CC), which share the range.
constexpr bool IsFrameHeaderMarker(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Offset of the FF of the first header segment, before the first scan, whose
// marker satisfies matches; nothing when the bytes are no JPEG, end early or
// hold none.
std::optional<std::size_t> FindJpegSegment(std::span<const std::uint8_t> jpeg, bool (*matches)(std::uint8_t marker));

// The same for one marker code.
std::optional<std::size_t> FindJpegSegment(std::span<const std::uint8_t> jpeg, std::uint8_t marker);

struct PictureSize {
  int Width = 0;
  int Height = 0;
};

// Width and height from the frame header, or nothing when the bytes are no
// JPEG, end before a whole frame header, or declare a zero size.
std::optional<PictureSize> JpegPictureSize(std::span<const std::uint8_t> jpeg);

}  // namespace kesto::recording
