/*
 * Steps from marker to marker through the start of a JPEG, using each segment's length field to
 * jump over its payload. Both searches share that walk and differ only in the test they apply to a
 * marker. The size lookup searches for a frame header and then reads two numbers at the offset it
 * gets back.
 */
#include "recording/jpeg_header.h"

namespace kesto::recording {
namespace {

// Where the walk found a matching segment: at = its FF, length = its length
// field (at + 4 <= size is guaranteed).
template <typename Matches>
std::optional<std::size_t> Walk(std::span<const std::uint8_t> jpeg, Matches matches) {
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
    // Asked before the stop below, so a search for the scan marker itself can still succeed.
    if (matches(marker)) return at;
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // the header ends here
    // The length counts its own two bytes, so less than 2 is malformed; 16 in a segment at offset
    // 2 leads to the next one at 20.
    const std::size_t length = static_cast<std::size_t>(jpeg[at + 2]) << 8 | jpeg[at + 3];
    if (length < 2) return std::nullopt;
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> FindJpegSegment(std::span<const std::uint8_t> jpeg, bool (*matches)(std::uint8_t)) {
  return Walk(jpeg, matches);
}

std::optional<std::size_t> FindJpegSegment(std::span<const std::uint8_t> jpeg, std::uint8_t marker) {
  return Walk(jpeg, [marker](std::uint8_t m) { return m == marker; });
}

std::optional<PictureSize> JpegPictureSize(std::span<const std::uint8_t> jpeg) {
  const auto at = FindJpegSegment(jpeg, IsFrameHeaderMarker);
  if (!at) return std::nullopt;
  const std::size_t length = static_cast<std::size_t>(jpeg[*at + 2]) << 8 | jpeg[*at + 3];
  // Two length bytes, one of precision and two each for height and width make 7; the last of them
  // lies at offset 8.
  if (length < 7 || *at + 9 > jpeg.size()) return std::nullopt;
  const int height = jpeg[*at + 5] << 8 | jpeg[*at + 6];
  const int width = jpeg[*at + 7] << 8 | jpeg[*at + 8];
  if (width == 0 || height == 0) return std::nullopt;
  return PictureSize{width, height};
}

}  // namespace kesto::recording
