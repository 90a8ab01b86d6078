// A JPEG picture held in memory: loading parses only the header, drawing
// decodes with libjpeg straight into a caller's RGB rectangle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imaging/frame_part.h"
#include "imaging/pixels.h"

namespace kesto::imaging {

// Outcome of one draw. Rows are written top down as decoding proceeds, so
// after a failure the first rowsWritten rows hold decoded pixels and the rest
// are untouched; the caller decides whether to show them.
struct DrawResult {
  bool ok = false;
  // libjpeg's msg_code of the fatal error; 0 when the draw succeeded or
  // failed for a reason of our own (no picture, an unusable target).
  int errorCode = 0;
  int rowsWritten = 0;
  // Warnings the decoder passed over (damaged data drawn as decoded), and
  // libjpeg's msg_code of the first of them.
  int warnings = 0;
  int firstWarning = 0;
  // Stopped by the work budget (JpegPicture::MaxDrawWork), errorCode 0.
  bool tooCostly = false;

  bool WroteTarget() const { return rowsWritten > 0; }
};

class JpegPicture {
 public:
  // Whole files above this size are refused at load.
  static constexpr std::size_t MaxFileBytes = 16u << 20;
  // Headers claiming a larger width or height are refused at load.
  static constexpr int MaxDimension = 8192;
  // Cap on libjpeg's own working memory (full-image coefficient buffers of
  // progressive and multi-scan pictures); beyond it the draw fails.
  static constexpr long DecoderMemoryLimit = 64L << 20;
  // Scans beyond this many fail the draw: a real picture has a dozen or so,
  // while thousands of empty ones fit in one slot and would each cost a
  // pass over the whole picture, freezing the window for seconds.
  static constexpr int MaxScans = 100;
  // Pixels times scans a draw may pass over: a progressive picture of a few
  // kilobytes may claim 5760 x 5760 pixels in 99 scans, two seconds of
  // decoding, where a recorder's frame costs well under a million.
  static constexpr std::int64_t MaxDrawWork = 100'000'000;

  JpegPicture();
  ~JpegPicture();
  JpegPicture(const JpegPicture&) = delete;
  JpegPicture& operator=(const JpegPicture&) = delete;

  // Reads the file and parses its header. False when the file cannot be
  // opened or read, is too large, has no JPEG start, ends before the first
  // scan, or claims too many pixels; the former picture then stays. A
  // zero-byte file loads as an empty picture, whose draw fails.
  bool Load(const std::string& path);
  // The same rules for a picture already in memory (the bytes are copied).
  bool LoadBytes(const std::uint8_t* data, std::size_t size);

  // Header size of the loaded picture; 0 x 0 when none or empty.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Decodes the whole picture and resamples it into target:
  // - equal sizes: an exact copy of the decoded pixels;
  // - otherwise every target pixel is the area average of the part of the
  //   picture it covers (a box filter with fractional edge weights). When
  //   shrinking this averages all source pixels underneath; when enlarging it
  //   repeats source pixels and blends the two neighbours a target pixel
  //   straddles. The rule is applied to each axis independently.
  // The picture is decoded with libjpeg's floating-point inverse DCT, except
  // when it shrinks in both directions (a 640x480 frame in the 352x288
  // picture): then the faster integer inverse DCT goes into an average
  // summed in single precision, for grey and YCbCr pictures straight from
  // libjpeg's planes (PlanarShrinker), and the result stays well within
  // 40 dB PSNR of the exact decode averaged exactly.
  // Fatal decoder errors, an empty or missing picture and an unusable target
  // fail the draw; libjpeg never ends the process.
  DrawResult Draw(const RgbView& target);
  // Draws source, a rectangle in the picture's own pixels, scaled into the
  // whole of target (frame_part.h). The picture is decoded at its own size
  // once per load, so that drawing other parts of it decodes nothing again.
  DrawResult DrawPart(const PartRect& source, const RgbView& target, Enlarging enlarging);
  // The whole picture as DrawPart decoded it (32-bit pixels, Rgb32); none
  // before DrawPart or when that decode failed.
  const RgbView* Decoded() const { return decodedValid_ && decodedResult_.ok ? &decodedView_ : nullptr; }

  // Exchanges two pictures, decoded pixels and all, without copying.
  void Swap(JpegPicture& other) noexcept;

 private:
  struct Decoder;

  bool Parse(std::vector<std::uint8_t>& bytes);

  std::unique_ptr<Decoder> decoder_;
  std::vector<std::uint8_t> data_;     // bytes of the current picture
  std::vector<std::uint8_t> staging_;  // bytes being loaded, swapped in on success
  int width_ = 0;
  int height_ = 0;
  // The whole picture decoded at its own size for DrawPart, and how that
  // decode went; valid from the first DrawPart after a load. The buffer is
  // kept between pictures of one size.
  std::vector<std::uint8_t> decoded_;
  bool decodedValid_ = false;
  DrawResult decodedResult_;
  RgbView decodedView_;
};

}  // namespace kesto::imaging
