// The brightness of a JPEG picture's 8x8 blocks: the mean luma of each
// block, which libjpeg gives from the blocks' DC terms when it decodes at
// one eighth of the size (no full inverse transform, no colour upsampling
// or conversion). What the activity search compares frame with frame.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "imaging/jpeg_picture.h"

namespace kesto::imaging {

struct BlockMeans {
  int Width = 0;  // the picture's own size in pixels
  int Height = 0;
  int Columns = 0;  // blocks across and down: the size divided by 8, rounded up
  int Rows = 0;
  std::vector<std::uint8_t> Luma;  // Columns * Rows, row by row
};

// What one decode found, told as the window's decoder tells it, so that
// jobs/frame_verdict.h judges both alike: a picture whose header does not
// load is bad; a failed decode is bad; warnings make it incomplete.
struct BlockMeansResult {
  bool Loaded = false;  // the header was read and the size is within JpegPicture's limits
  DrawResult Drawn;     // the decode, as JpegPicture::Draw reports it
};

// One libjpeg decompressor, kept for many pictures; one per thread. Grey
// and YCbCr pictures give their luma plane alone (the colour planes are
// entropy-decoded but never transformed); CMYK ones, which a recorder does
// not write, are decoded whole and the luma of the window's colours
// averaged over each block.
class BlockMeansDecoder {
 public:
  BlockMeansDecoder();
  ~BlockMeansDecoder();
  BlockMeansDecoder(const BlockMeansDecoder&) = delete;
  BlockMeansDecoder& operator=(const BlockMeansDecoder&) = delete;

  // Decodes jpeg into out (its buffer reused). After a failure out holds
  // the rows decoded before it, the rest zero.
  BlockMeansResult Decode(std::span<const std::uint8_t> jpeg, BlockMeans& out);

 private:
  struct Decoder;
  std::unique_ptr<Decoder> decoder_;
};

}  // namespace kesto::imaging
