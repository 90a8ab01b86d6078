// A decoded picture the program owns: 8-bit RGB rows, top down, no padding;
// what the picture adjustments work on and the saved view writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixels.h"

namespace kesto::imaging {

struct RgbImage {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Pixels;  // Width * Height * 3 bytes

  RgbImage() = default;
  RgbImage(int width, int height)
      : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {}

  std::size_t Stride() const { return static_cast<std::size_t>(Width) * 3; }
  std::uint8_t* Row(int y) { return Pixels.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* Row(int y) const { return Pixels.data() + static_cast<std::size_t>(y) * Stride(); }
  // The image as a decoder's target.
  RgbView View() { return RgbView{Pixels.data(), Width, Height, static_cast<int>(Stride()), PixelLayout::Rgb888}; }
};

}  // namespace kesto::imaging
