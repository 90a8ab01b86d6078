// Shrinks a picture that libjpeg hands over as its planes (luma and the two
// colour differences, before it upsamples the colour planes and converts
// to RGB) into an RGB target smaller in both directions. Each plane is
// averaged into the target's size at its own resolution, the colour planes
// through the same smooth (triangle) upsampling libjpeg would apply, folded
// into their weights, and colours are converted once per target pixel
// instead of once per picture pixel. The result stays within a level or two
// of the area average of libjpeg's own RGB output.
//
// Two builds of the sums: in single precision, eight target rows at a time,
// on any processor; and with AVX2 in 16-bit integers, sixteen rows at a
// time: samples in 1/256 of a level, weights in 1/65536, the colours
// converted in 1/128 of a level. The two agree within a level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixels.h"

namespace kesto::imaging {

// One plane as the decoder writes it: sample rows of whole blocks.
struct PlaneShape {
  int width = 0;        // samples across the picture
  int height = 0;       // sample rows of the picture
  int bufferWidth = 0;  // samples the decoder writes per row, at least width
  int bufferRows = 0;   // rows the decoder writes, at least height
  int factorX = 1;      // picture pixels per sample across: 1 or 2
  int factorY = 1;      // and down

  bool operator==(const PlaneShape&) const = default;
};

class PlanarShrinker {
 public:
  static constexpr int MaxPlanes = 3;

  // Which build of the sums runs: the plain one in single precision, or the
  // 16-bit one with AVX2.
  enum class VectorUnit { Plain, Avx2 };
  // The best this processor has.
  static VectorUnit BestVectorUnit();

  // A unit this processor lacks falls back to the plain one.
  explicit PlanarShrinker(VectorUnit unit = BestVectorUnit())
      : unit_(unit == VectorUnit::Avx2 ? BestVectorUnit() : VectorUnit::Plain) {}

  // Whether these planes can be taken: one (grey) or three (luma, blue and
  // red difference), luma at full size, each factor 1 or 2, into a target
  // smaller in both directions.
  static bool Takes(int width, int height, const std::vector<PlaneShape>& planes, const RgbView& target);

  // Only for what Takes accepts; makes room for the planes.
  void Start(int width, int height, const std::vector<PlaneShape>& planes, const RgbView& target);

  // Where the decoder writes row `row` of plane `plane`.
  std::uint8_t* Row(int plane, int row) {
    Plane& p = planes_[static_cast<std::size_t>(plane)];
    return p.bytes.data() + static_cast<std::size_t>(row) * p.stride;
  }

  // The decoder has written the first `pictureRows` rows of the picture (and
  // the colour rows that go with them): writes every target row they
  // complete, top down.
  void Decoded(int pictureRows);

  int RowsWritten() const { return rowsWritten_; }

  // Target rows done together, one in each lane of the vectors: in single
  // precision, and in 16-bit integers.
  static constexpr int LaneCount = 8;
  static constexpr int WideLaneCount = 16;

 private:
  // A plane's weights along one direction: for each target index the
  // samples it takes, with their parts of the target pixel.
  struct Taps {
    int count = 0;               // per target index, padded with zero weights
    std::vector<int> first;      // first sample per target index
    std::vector<float> weights;  // count per target index
    std::vector<std::uint16_t> fixedWeights;  // the same in 1/65536
    std::vector<int> last;       // last sample with a weight, per target index
  };
  static Taps BuildTaps(int pictureSize, int targetSize, int planeSize, int factor);
  struct Plane {
    PlaneShape shape;
    std::size_t stride = 0;  // bufferWidth rounded up to whole blocks of the sum
    std::vector<std::uint8_t> bytes;
    Taps down;    // per target row: the plane's rows
    Taps across;  // per target column: the plane's samples
    std::vector<float> lanes;  // the batch's rows averaged down, sample by sample, LaneCount values each
    std::vector<std::uint16_t> wideLanes;  // the same in 16 bits, WideLaneCount values each
  };

  int BatchRows() const { return unit_ == VectorUnit::Avx2 ? WideLaneCount : LaneCount; }
  void EmitBatch(int firstRow, int count);
  void SumDownBatch(Plane& plane, int p, int firstRow, int count);
  void EmitWideBatch(int firstRow, int count);

  VectorUnit unit_;
  RgbView target_;
  int width_ = 0;
  int height_ = 0;
  int rowsWritten_ = 0;
  std::vector<Plane> planes_;
  std::vector<float> columns_[LaneCount];  // the batch's rows of one plane averaged down
  std::vector<const std::uint8_t*> downRows_;  // the batch's rows for the 16-bit sum: WideLaneCount times the taps down
  std::vector<std::uint16_t> downWeights_;      // and their weights, each repeated WideLaneCount times
};

}  // namespace kesto::imaging
