// The area average for a picture shrunk in both directions (a 640x480 frame
// in the 352x288 picture), built for speed: AreaResampler's weights, summed in
// single-precision vectors. A target value may round the other way where the
// exact average lies within a hair of a half, so this is used only where the
// picture is not shown at its exact size anyway.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/area_resampler.h"
#include "imaging/pixels.h"

namespace kesto::imaging {

// The order of the three colour bytes of a target pixel.
enum class ColourOrder { Rgb, Bgr };

ColourOrder ColourOrderOf(PixelLayout layout);

// sums[i] = (first ? 0 : sums[i]) + weight * bytes[i] for i < count, a
// multiple of AreaResampler::Block: one source row's part of the target
// row being averaged down.
void SumRowDown(const std::uint8_t* bytes, float weight, float* sums, std::size_t count, bool first);

class ShrinkResampler {
 public:
  // Whether a source of this size shrinks into the target in both directions.
  static bool Shrinks(int srcWidth, int srcHeight, const RgbView& target) {
    return srcWidth > target.width && srcHeight > target.height;
  }

  // Only for sizes that Shrinks accepts.
  void Start(int srcWidth, int srcHeight, const RgbView& target);

  // Takes the next source row, three bytes a pixel in the target's colour
  // order, readable to AreaResampler::PaddedValues(width) bytes, and writes
  // the target row it completes, if any.
  void AddRow(const std::uint8_t* pixels);

  int RowsWritten() const { return rowsWritten_; }

 private:
  // Target pixels that cover at most this many source pixels across take the
  // short path, a fixed number of taps each.
  static constexpr int MaxTaps = 4;
  struct Taps {
    std::uint32_t first;  // first source pixel, chosen so that all taps lie inside the row
    float weight[MaxTaps];
  };

  void EmitRow();
  template <int TapCount, int OpaqueAt>
  void SumAcrossFewTaps(std::uint8_t* out) const;
  template <int OpaqueAt>
  void SumAcrossAnyWidth(std::uint8_t* out) const;

  RgbView target_;
  std::uint64_t srcHeight_ = 1;
  std::uint64_t position_ = 0;  // vertical position reached, in AreaResampler's units
  int rowsWritten_ = 0;
  int taps_ = 0;  // source pixels per target pixel on the short path, 0 when it is not taken
  int opaqueAt_ = -1;
  std::size_t values_ = 0;  // colour values summed down per row, padded
  AreaOverlaps across_;
  std::vector<float> acrossWeights_;  // across_'s weights as parts of a target pixel
  std::vector<Taps> tapsOf_;          // per target pixel, on the short path
  std::vector<float> columnSums_;     // source rows averaged down into the target row being filled
};

}  // namespace kesto::imaging
