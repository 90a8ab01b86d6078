// Block means from libjpeg's one-eighth decode: they are the luma of the
// window's own full decode averaged over each 8x8 block, for every kind of
// picture, and every picture gets the window decoder's findings (loaded,
// drawn, warned, refused), the hostile ones included.
#include <gtest/gtest.h>

#include <jerror.h>

#include <cmath>

#include "imaging/block_means.h"
#include "imaging/jpeg_picture.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/jpeg_test_support.h"

namespace kesto::imaging {
namespace {

using writer::JpegKind;

// The window's decode of the whole picture at its own size, as luma
// averaged over each block (the part of an edge block inside the picture).
std::vector<double> WindowBlockLuma(const std::vector<std::uint8_t>& jpeg, int width, int height) {
  JpegPicture picture;
  EXPECT_TRUE(picture.LoadBytes(jpeg.data(), jpeg.size()));
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  EXPECT_TRUE(picture.Draw({rgb.data(), width, height, width * 3, PixelLayout::Rgb888}).ok);
  // Rounds up, so a partly filled block at the right or bottom still counts: 101 x 61 gives 108 /
  // 8 = 13 columns and 68 / 8 = 8 rows, the last column only 5 pixels wide.
  const int columns = (width + 7) / 8, rows = (height + 7) / 8;
  std::vector<double> sums(static_cast<std::size_t>(columns) * rows), counts(sums.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      // Integer division comes first, so y / 8 is a whole block row before it is multiplied. With
      // 13 columns, pixel (17, 10) falls in block 1 * 13 + 2 = 15.
      const auto block = static_cast<std::size_t>(y / 8 * columns + x / 8);
      // The weights are those of JPEG's own luma and add up to 1, so a grey pixel keeps its value.
      sums[block] += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
      counts[block] += 1;
    }
  }
  // A whole block divides by 64, an edge block by the pixels it really has. No count is zero,
  // since rounding up adds a block only where at least one pixel remains.
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] /= counts[i];
  return sums;
}

TEST(BlockMeansTest, AreTheBlockAveragesOfTheWindowsDecodeForEveryKind) {
  const struct {
    JpegKind Kind;
    int Width, Height;
  } cases[] = {{JpegKind::Baseline420, 352, 288}, {JpegKind::Baseline420, 101, 61},
               {JpegKind::Baseline444, 64, 48},   {JpegKind::Progressive, 90, 70},
               {JpegKind::Grayscale, 77, 33},     {JpegKind::GrayscaleProgressive, 64, 64},
               {JpegKind::CmykAdobe, 64, 40},     {JpegKind::Restarts, 120, 80},
               {JpegKind::Arithmetic, 72, 56}};
  // One decoder and one result serve all the cases, so each decode must replace the size and luma
  // left by the picture before it, whatever its kind.
  BlockMeansDecoder decoder;
  BlockMeans means;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.Kind)) + " " + std::to_string(c.Width) + "x" + std::to_string(c.Height));
    const auto jpeg = testing::SceneJpeg(c.Width, c.Height, {c.Kind, 90});
    const BlockMeansResult result = decoder.Decode(jpeg, means);
    ASSERT_TRUE(result.Loaded);
    ASSERT_TRUE(result.Drawn.ok);
    EXPECT_EQ(result.Drawn.warnings, 0);
    EXPECT_EQ(means.Width, c.Width);
    EXPECT_EQ(means.Height, c.Height);
    ASSERT_EQ(means.Columns, (c.Width + 7) / 8);
    ASSERT_EQ(means.Rows, (c.Height + 7) / 8);
    const std::vector<double> window = WindowBlockLuma(jpeg, c.Width, c.Height);
    // The loops below index both arrays with the same row-major number, so a differing size has to
    // end the test here.
    ASSERT_EQ(means.Luma.size(), window.size());
    // Inner blocks agree to rounding; an edge block's DC also averages the
    // encoder's padding past the picture.
    double worstInner = 0, total = 0;
    for (int row = 0; row < means.Rows; ++row) {
      for (int column = 0; column < means.Columns; ++column) {
        const auto i = static_cast<std::size_t>(row * means.Columns + column);
        const double difference = std::fabs(means.Luma[i] - window[i]);
        total += difference;
        // Inner means wholly inside the picture in both directions. For 101 x 61 those are columns
        // 0 to 11 (12 * 8 = 96) and rows 0 to 6 (7 * 8 = 56).
        const bool inner = (column + 1) * 8 <= c.Width && (row + 1) * 8 <= c.Height;
        if (inner) worstInner = std::max(worstInner, difference);
      }
    }
    EXPECT_LE(worstInner, 2.5);
    // Edge blocks escape the limit on the worst difference but still count in this average.
    EXPECT_LT(total / static_cast<double>(window.size()), 1.0);
  }
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

// Alters 40 bytes from the middle on, so the input needs at least 79. Each of them really changes:
// b * 7 + 1 equals b modulo 256 only if 6 * b + 1 is a multiple of 256, and that sum is odd. 0xFF,
// for instance, becomes 0xFA.
std::vector<std::uint8_t> Spoilt(std::vector<std::uint8_t> bytes) {
  for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] * 7 + 1);
  return bytes;
}

TEST(BlockMeansTest, FindAboutEveryPictureWhatTheWindowsDecoderFinds) {
  const auto baseline = testing::SceneJpeg(352, 288, {JpegKind::Baseline420, 75});
  const auto progressive = testing::SceneJpeg(352, 288, {JpegKind::Progressive, 75});
  // Only the size in the frame header is raised; the entropy data remains that of 280 x 216
  // pixels.
  auto huge = testing::SceneJpeg(280, 216, {JpegKind::Baseline444, 98});
  ASSERT_TRUE(testing::SetFrameSize(huge, 8000, 8000));
  // Changes a copy, as the intact baseline is needed again for the last decode. 9000 is beyond the
  // 8192 pixels a side that JpegPicture accepts.
  auto tooLarge = baseline;
  ASSERT_TRUE(testing::SetFrameSize(tooLarge, 9000, 100));
  auto progressiveHuge = testing::SceneJpeg(360, 270, {JpegKind::Progressive, 98});
  ASSERT_TRUE(testing::SetFrameSize(progressiveHuge, 8000, 8000));
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
  } cases[] = {
      {"whole", baseline},
      {"cut in half", Cut(baseline, baseline.size() / 2)},
      {"progressive cut short", Cut(progressive, progressive.size() * 2 / 3)},
      {"entropy data spoilt", Spoilt(baseline)},
      {"header alone", Cut(baseline, 600)},
      {"no image", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"not a JPEG", std::vector<std::uint8_t>(2000, 0x41)},
      {"empty", {}},
      {"wider than the window takes", tooLarge},
      {"8000 x 8000 baseline", huge},
      {"8000 x 8000 progressive", progressiveHuge},
      {"endless empty scans", testing::WithEmptyScans(testing::SceneJpeg(64, 48, {JpegKind::Progressive, 75}), 150)},
      {"4096 x 4096 in many scans",
       testing::WithEmptyScans(testing::SceneJpeg(4096, 4096, {JpegKind::GrayscaleProgressive, 75}), 20)},
  };
  // Kept across all cases while JpegPicture is made anew for each, so anything a damaged picture
  // left behind in this decoder would show as a difference in a later case.
  BlockMeansDecoder decoder;
  BlockMeans means;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    JpegPicture picture;
    const bool loaded = picture.LoadBytes(c.Bytes.data(), c.Bytes.size());
    std::vector<std::uint8_t> target(352 * 288 * 4);
    // A refused picture is compared with an untouched DrawResult; drawing a picture that was never
    // loaded would report JERR_INPUT_EMPTY instead.
    const DrawResult window =
        loaded ? picture.Draw({target.data(), 352, 288, 352 * 4, PixelLayout::Rgb32}) : DrawResult{};
    const BlockMeansResult ours = decoder.Decode(c.Bytes, means);
    EXPECT_EQ(ours.Loaded, loaded);
    EXPECT_EQ(ours.Drawn.ok, window.ok);
    EXPECT_EQ(ours.Drawn.errorCode, window.errorCode);
    // The number of warnings may differ between the two decoders, but not whether there were any,
    // nor which came first.
    EXPECT_EQ(ours.Drawn.warnings > 0, window.warnings > 0);
    EXPECT_EQ(ours.Drawn.firstWarning, window.firstWarning);
    EXPECT_EQ(ours.Drawn.tooCostly, window.tooCostly);
  }
  // The decoder goes on after any of them.
  ASSERT_TRUE(decoder.Decode(baseline, means).Drawn.ok);
  // 44 is (352 + 7) / 8, so the result describes the baseline picture again and not the 4096 x
  // 4096 one tried just before.
  EXPECT_EQ(means.Columns, 44);
}

}  // namespace
}  // namespace kesto::imaging
