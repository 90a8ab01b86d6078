// Helpers shared by the JPEG picture and canvas tests: test images, their
// encoding with the writer's encoder, the independent reference decode
// (djpeg) and a plain area-average scaler to compare resampled pictures with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "writer/test_picture.h"

namespace kesto::testing {

// Packed 8-bit pixels, channels per pixel (3 for RGB, 4 for CMYK).
struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels;
  }
};

// Gradients, hard edges and noise, so every encoding leaves visible work for
// the decoder. Deterministic.
Image TestPattern(int width, int height, int channels = 3);

// The image encoded by the writer's encoder at the quality these tests
// compare at: 3 channels as RGB, 4 as CMYK for CmykAdobe.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, writer::JpegKind kind = writer::JpegKind::Baseline420,
                                     int quality = 85);

// Writes bytes as the whole file; throws std::runtime_error when it cannot.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Path of djpeg from libjpeg-turbo-progs, empty when the build found none.
std::string DjpegPath();

// Decodes jpegPath with "djpeg -dct float -pnm" as RGB (gray expanded to
// RGB). Nothing when djpeg is missing or fails; warnings are not failures.
std::optional<Image> DjpegDecode(const std::string& jpegPath);

// Each target pixel is the exact average of the source area it covers (in
// whole-number overlaps), rounded to nearest with halves up.
Image AreaAverage(const Image& source, int width, int height);

// Largest difference of any channel between two RGB images of one size.
int MaxDifference(const Image& a, const Image& b);

// Peak signal-to-noise ratio of b against a (RGB, one size), in dB; a very
// large number when they are equal, 0 when their sizes differ.
double Psnr(const Image& a, const Image& b);

// Writes an RGB image as a binary PPM; throws std::runtime_error when it
// cannot.
void WritePpm(const Image& image, const std::string& path);

}  // namespace kesto::testing
