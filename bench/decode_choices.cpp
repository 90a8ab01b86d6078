/*
 * Compares ways of decoding a JPEG and shrinking it, by speed and by closeness to an exact result.
 * MeasureDecodeChoices first shrinks all pictures with the Exact settings and keeps the results.
 * Each choice then gets an untimed pass for its worst PSNR, followed by timed passes that
 * alternate with the Exact settings. One Shrinker does all of this, so its decoder and buffers are
 * reused from picture to picture.
 */
#include "bench/decode_choices.h"

#include <cmath>
#include <stdexcept>


#include "bench/measure.h"
#include "imaging/area_resampler.h"
#include "imaging/jpeg_errors.h"
#include "imaging/jpeg_picture.h"
#include "imaging/shrink_resampler.h"

namespace kesto::bench {
namespace {

// How a choice's decoded rows become the picture shown.
enum class Path {
  ExactAverage,  // libjpeg's rows, the exact area average
  CloseAverage,  // libjpeg's rows, the single-precision average
  AsDrawn,       // JpegPicture::Draw, whatever it chooses (the other settings unused)
};

struct Settings {
  const char* name;
  J_DCT_METHOD dct;
  bool smoothUpsampling;
  int scaleEighths;  // libjpeg's own DCT scaling, scale_num / 8
  Path path;
};

constexpr Settings Exact{"float IDCT, smooth upsampling, full size", JDCT_FLOAT, true, 8, Path::ExactAverage};
// The sizes in the scaling names hold for 640x480 input, for example 640 * 6 / 8 = 480.
constexpr Settings Choices[] = {
    {"integer IDCT, the planes averaged at their own sizes, colour converted after (kept)", JDCT_ISLOW, true, 8,
     Path::AsDrawn},
    {"integer IDCT, smooth upsampling, full size, single-precision average", JDCT_ISLOW, true, 8, Path::CloseAverage},
    {"integer IDCT, smooth upsampling, full size, exact average", JDCT_ISLOW, true, 8, Path::ExactAverage},
    {"integer IDCT, merged upsampling, full size", JDCT_ISLOW, false, 8, Path::ExactAverage},
    {"fast integer IDCT, merged upsampling, full size", JDCT_IFAST, false, 8, Path::ExactAverage},
    {"DCT scaling 6/8 (480x360)", JDCT_ISLOW, true, 6, Path::ExactAverage},
    {"DCT scaling 5/8 (400x300)", JDCT_ISLOW, true, 5, Path::ExactAverage},
    {"DCT scaling 4/8 (320x240)", JDCT_ISLOW, true, 4, Path::ExactAverage},
};

// The pictures are the benchmark's own and decode cleanly; one that did not
// ends the run with a message rather than a half-measured figure.
class Shrinker {
 public:
  Shrinker() {
    cinfo_.err = errors_.Install();
    jpeg_create_decompress(&cinfo_);
  }
  ~Shrinker() { jpeg_destroy_decompress(&cinfo_); }
  Shrinker(const Shrinker&) = delete;
  Shrinker& operator=(const Shrinker&) = delete;

  // Leaves a tightly packed RGB picture of width x height in out, whichever path is taken, so Psnr
  // can compare results byte by byte.
  void Shrink(const JpegBytes& jpeg, const Settings& settings, std::vector<std::uint8_t>& out, int width, int height) {
    if (settings.path == Path::AsDrawn) {
      out.resize(static_cast<std::size_t>(width) * height * 3);
      if (!picture_.LoadBytes(jpeg.data(), jpeg.size()) ||
          !picture_.Draw({out.data(), width, height, width * 3, imaging::PixelLayout::Rgb888}).ok) {
        throw std::runtime_error("a benchmark picture did not draw");
      }
      return;
    }
    errors_.Reset();
    // A libjpeg error jumps back here, and the exception is thrown from this side, not through
    // libjpeg's C code. Do not add locals with destructors below this point, since the jump would
    // skip them; the buffers are members for that reason.
    if (setjmp(errors_.Jump)) {
      jpeg_abort_decompress(&cinfo_);
      throw std::runtime_error("a benchmark picture did not decode");
    }
    jpeg_mem_src(&cinfo_, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo_, TRUE);
    // These settings must stand between reading the header, which fills in defaults, and starting
    // the decompression, which fixes the output size.
    cinfo_.out_color_space = JCS_RGB;
    cinfo_.dct_method = settings.dct;
    cinfo_.do_fancy_upsampling = settings.smoothUpsampling ? TRUE : FALSE;
    cinfo_.do_block_smoothing = TRUE;
    cinfo_.scale_num = static_cast<unsigned>(settings.scaleEighths);
    cinfo_.scale_denom = 8;
    jpeg_start_decompress(&cinfo_);
    const int lineWidth = static_cast<int>(cinfo_.output_width);
    // Off the 32-byte boundary, as the player's own lines (see jpeg_picture.cpp).
    line_.resize(imaging::AreaResampler::PaddedValues(lineWidth) + 64);
    const auto start = reinterpret_cast<std::uintptr_t>(line_.data());
    // Moves the row to an address that leaves 16 when divided by 32. A start with remainder 0
    // moves by 16, one with remainder 20 by 28. The shift is at most 31 bytes, within the 64 added
    // above.
    JSAMPROW row = line_.data() + (16 + 32 - start % 32) % 32;
    out.resize(static_cast<std::size_t>(width) * height * 3);
    const imaging::RgbView target{out.data(), width, height, width * 3, imaging::PixelLayout::Rgb888};
    const bool close = settings.path == Path::CloseAverage;
    if (close) {
      shrinker_.Start(lineWidth, static_cast<int>(cinfo_.output_height), target);
    } else {
      resampler_.Start(lineWidth, static_cast<int>(cinfo_.output_height), target);
    }
    while (cinfo_.output_scanline < cinfo_.output_height) {
      jpeg_read_scanlines(&cinfo_, &row, 1);
      if (close) {
        shrinker_.AddRow(row);
      } else {
        resampler_.AddRow(row);
      }
    }
    jpeg_finish_decompress(&cinfo_);
  }

 private:
  jpeg_decompress_struct cinfo_{};
  imaging::JpegErrors errors_{};
  std::vector<std::uint8_t> line_;
  imaging::AreaResampler resampler_;
  imaging::ShrinkResampler shrinker_;
  imaging::JpegPicture picture_;
};

// Both pictures must have the same size. If all values differ by 1, the mean square is 1 and the
// result is 10 * log10(65025), about 48.1 dB; identical pictures give infinity.
double Psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  double squares = 0;
  for (std::size_t i = 0; i < a.size(); ++i) squares += (a[i] - b[i]) * (a[i] - b[i]);
  return squares == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / squares);
}

}  // namespace

std::vector<DecodeChoice> MeasureDecodeChoices(const std::vector<JpegBytes>& pictures, int width, int height,
                                               int repetitions) {
  Shrinker shrinker;
  std::vector<std::vector<std::uint8_t>> exact(pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) shrinker.Shrink(pictures[i], Exact, exact[i], width, height);

  std::vector<DecodeChoice> results;
  std::vector<std::uint8_t> shown;
  const auto count = static_cast<double>(pictures.size());
  for (const Settings& choice : Choices) {
    // WorstPsnr starts at infinity so that the first picture's value replaces it.
    DecodeChoice result{choice.name, 0, 0, INFINITY};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      shrinker.Shrink(pictures[i], choice, shown, width, height);
      result.WorstPsnr = std::min(result.WorstPsnr, Psnr(exact[i], shown));
    }
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int rep = 0; rep < repetitions; ++rep) {
      double start = ThreadCpuSeconds();
      for (const JpegBytes& picture : pictures) shrinker.Shrink(picture, choice, shown, width, height);
      ours.push_back((ThreadCpuSeconds() - start) / count);
      start = ThreadCpuSeconds();
      // The exact settings are timed again right after the choice, so both meet the machine at the
      // same pace. The pixels in shown are not looked at in these passes.
      for (const JpegBytes& picture : pictures) shrinker.Shrink(picture, Exact, shown, width, height);
      theirs.push_back((ThreadCpuSeconds() - start) / count);
    }
    result.Seconds = Median(ours);
    result.ExactSeconds = Median(theirs);
    results.push_back(result);
  }
  return results;
}

}  // namespace kesto::bench
