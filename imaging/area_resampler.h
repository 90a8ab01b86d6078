// The exact area average that stretches decoded RGB rows into a target of
// another size, row by row as they come out of the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/pixels.h"

namespace kesto::imaging {

// Where the colours of one pixel go in a target's layout.
struct PixelPlaces {
  int bytes;
  int red, green, blue;
  int opaque;  // the byte that holds 0xFF, or -1
};

PixelPlaces PlacesOf(PixelLayout layout);

// How the pixels of a source row overlap those of a target row, in units
// where a source pixel is the target's width long and a target pixel the
// source's width, so every overlap is a whole number.
struct AreaOverlaps {
  // Overlap of one source pixel with the target pixel it is listed under.
  struct Segment {
    std::uint32_t src;
    std::uint32_t weight;
  };
  std::vector<Segment> segments;            // grouped by target pixel, left to right
  std::vector<std::uint32_t> firstSegment;  // target pixel x owns [first[x], first[x + 1])

  void Build(std::uint32_t srcWidth, std::uint32_t dstWidth);
  // The most source pixels any one target pixel covers.
  std::uint32_t Widest() const;
};

// Every target pixel is the average of the source area it covers. Positions
// are measured in units where a source pixel is targetSize long and a target
// pixel sourceSize long, so all overlaps are whole numbers. Source rows are
// summed down into the target row they cover first, a plain multiply-add
// over whole rows that the compiler turns into vector code; each finished
// row is then summed across once.
class AreaResampler {
 public:
  // The row sums are kept in whole blocks of this many values, and the rows
  // handed to AddRow must be readable that far.
  static constexpr std::size_t Block = 16;

  static std::size_t PaddedValues(int width) {
    return (static_cast<std::size_t>(width) * 3 + Block - 1) / Block * Block;
  }

  void Start(int srcWidth, int srcHeight, const RgbView& target);

  // Takes the next source row (RGB, readable to PaddedValues) and writes
  // every target row it completes.
  void AddRow(const std::uint8_t* rgb);

  int RowsWritten() const { return rowsWritten_; }

 private:
  // Target pixels that cover at most this many source pixels across, in a
  // picture small enough for 32-bit sums, take the short path.
  static constexpr int MaxTaps = 4;
  // The source pixels one target pixel covers across: MaxTaps weights from
  // first on, zero where it covers fewer.
  struct Taps {
    std::uint32_t first;
    std::uint32_t weight[MaxTaps];
  };

  void BuildTaps(std::uint32_t srcWidth);
  void SumDown(const std::uint8_t* rgb, std::uint32_t weight);
  void EmitRow();
  void SumAcrossAnyWidth(std::uint8_t* out) const;
  template <int TapCount>
  void SumAcrossFewTaps(std::uint8_t* out) const;

  RgbView target_;
  PixelPlaces places_{};
  std::uint64_t srcHeight_ = 1;
  std::uint64_t area_ = 1;  // total weight of one target pixel
  std::uint64_t reciprocal_ = 0;
  std::uint64_t position_ = 0;  // vertical position reached, in units
  int rowsWritten_ = 0;
  int taps_ = 0;  // source pixels per target pixel on the short path, 0 when it is not taken
  AreaOverlaps across_;
  std::vector<Taps> tapsOf_;               // per target pixel, on the short path
  std::vector<std::uint32_t> columnSums_;  // source rows summed down into the target row being filled
};

}  // namespace kesto::imaging
