// Synthetic frames for recordings made by the writer: a small moving scene
// with the frame number in large seven-segment digits, so that a screenshot
// shows at a glance which frame is on screen, and its JPEG encoding.
#pragma once

#include <cstdint>
#include <span>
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

// The kinds of JPEG file a slot may hold, for the demo sample and for the
// pictures tests, benchmarks and fuzz seeds feed the decoder.
enum class JpegKind {
  Baseline420,           // what the recorder writes
  Baseline444,           // colour at full resolution
  Progressive,           // 4:2:0 in several scans
  Grayscale,             // one component, from the pixels' luminance
  GrayscaleProgressive,
  CmykAdobe,             // inverted CMYK stored as YCCK, with an Adobe marker
  Restarts,              // a restart marker after every row of blocks
  Arithmetic,            // arithmetic coding in place of Huffman tables
};

struct JpegEncoding {
  JpegKind Kind = JpegKind::Baseline420;
  int Quality = 75;  // libjpeg's 1 to 100
};

// Packed 8-bit samples to encode, rows top to bottom: 3 a pixel (RGB) or 4
// (CMYK as Adobe writes it, inverted). CmykAdobe makes CMYK of RGB samples
// itself, with K from the brightest channel.
struct PixelRows {
  int Width = 0;
  int Height = 0;
  int Channels = 3;
  std::span<const std::uint8_t> Samples;  // Width * Height * Channels bytes
};

PixelRows RowsOf(const RgbPicture& picture);

// A JPEG file of the samples (libjpeg). Throws std::invalid_argument when
// the samples do not match their size or suit the kind, and
// std::runtime_error with the library's message when encoding fails.
std::vector<std::uint8_t> EncodeJpeg(const PixelRows& pixels, const JpegEncoding& encoding);

// A baseline JPEG file of the picture (4:2:0), as the recorder writes them.
std::vector<std::uint8_t> EncodeJpeg(const RgbPicture& picture, int quality = 75);

}  // namespace kesto::writer
