// Synthetic frames for recordings made by the writer: a small moving scene
// with the frame number in large seven-segment digits, so that a screenshot
// shows at a glance which frame is on screen, and its JPEG encoding.
#pragma once

#include <cstdint>
#include <vector>

namespace kesto::writer {

// 8-bit RGB, rows top to bottom, no padding.
struct RgbPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes
};

// The scene at frame number (negative numbers are drawn with a minus sign):
// a sun and a car that move a few pixels per frame over sky and ground,
// and the number in white digits a quarter of the picture high on a dark
// panel at the top left. Any size from 64 x 48 up.
RgbPicture DrawScene(int width, int height, std::int64_t frameNumber);

// Draws text made of the characters "0123456789-:" in seven-segment blocks,
// digitHeight pixels high, with its top left corner at (x, y); parts outside
// the picture are clipped.
void DrawSegmentText(RgbPicture& picture, int x, int y, int digitHeight, const char* text,
                     std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Width in pixels that DrawSegmentText takes for text.
int SegmentTextWidth(int digitHeight, const char* text);

// A baseline JPEG file of the picture (libjpeg, 4:2:0). Throws
// std::runtime_error with the library's message when encoding fails.
std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, int quality = 75);

}  // namespace kesto::writer
