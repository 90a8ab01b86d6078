// Pixels as the decoder and the resamplers write them: a target's layout
// and the caller-owned rectangle they fill.
#pragma once

#include <cstdint>

namespace kesto::imaging {

// How a target stores one pixel.
enum class PixelLayout {
  Rgb888,  // three bytes: red, green, blue
  // One native 32-bit word 0xFFRRGGBB, as QImage::Format_RGB32: the format
  // Qt paints without converting.
  Rgb32,
};

inline int BytesPerPixel(PixelLayout layout) { return layout == PixelLayout::Rgb888 ? 3 : 4; }

// A caller-owned 24-bit colour target: rows of width pixels, stride bytes apart.
struct RgbView {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  PixelLayout layout = PixelLayout::Rgb888;
};

}  // namespace kesto::imaging
