// The picture adjustments against levels worked out by hand on small
// pictures, their order, their ranges, and PNG files read back by libpng.
#include "imaging/adjustments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imaging/png_file.h"
#include "tests/support/jpeg_test_support.h"
#include "tests/support/png_reading.h"
#include "tests/support/temp_folder.h"

namespace kesto::imaging {
namespace {

// A row of grey pixels of the given levels.
RgbImage GreyRow(const std::vector<int>& levels) {
  // The picture is one row high, so the byte index needs no row offset: level i fills bytes 3i to
  // 3i + 2.
  RgbImage picture(static_cast<int>(levels.size()), 1);
  for (std::size_t i = 0; i < levels.size(); ++i) {
    for (int c = 0; c < 3; ++c)
      picture.Pixels[i * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(levels[i]);
  }
  return picture;
}

// Takes every third byte, starting at the first. On a grey picture that red value stands for the
// whole pixel; a channel that went astray alone would not show here.
std::vector<int> Reds(const RgbImage& picture) {
  std::vector<int> levels;
  for (std::size_t i = 0; i < picture.Pixels.size(); i += 3) levels.push_back(picture.Pixels[i]);
  return levels;
}

// The wanted levels stand in the same order as the grey row the test builds, so the two lists must
// change together.
struct LevelCase {
  const char* name;
  Adjustments adjust;
  std::vector<int> want;  // for the levels 0, 64, 128, 200, 255
};

// Brightness 0, contrast 1 and gamma 1 change nothing, so a case can single out one step.
// Auto-levels and sharpening keep their defaults.
Adjustments With(double brightness, double contrast, double gamma) {
  Adjustments adjust;
  adjust.Brightness = brightness;
  adjust.Contrast = contrast;
  adjust.Gamma = gamma;
  return adjust;
}

TEST(Adjustments, LevelsFollowTheirFormulasInOrderClampedAtEachStep) {
  const std::vector<LevelCase> cases = {
      {"brightness +10", With(10, 1, 1), {10, 74, 138, 210, 255}},
      {"brightness -100", With(-100, 1, 1), {0, 0, 28, 100, 155}},
      // (x - 127.5) * C + 127.5, rounded half away from zero.
      {"contrast 2", With(0, 2, 1), {0, 1, 129, 255, 255}},
      {"contrast 0.5", With(0, 0.5, 1), {64, 96, 128, 164, 191}},
      // 255 * (x / 255)^(1 / 2)
      {"gamma 2", With(0, 1, 2), {0, 128, 181, 226, 255}},
      // 64 + 50 = 114, (114 - 127.5) * 2 + 127.5 = 100.5
      {"brightness then contrast", With(50, 2, 1), {0, 101, 229, 255, 255}},
      // 200 - 100 = 100, 72.5, 255 * sqrt(72.5 / 255) = 135.97; 128 - 100
      // clamps nothing, but 64 - 100 is 0 before contrast, not -36.
      {"all three", With(-100, 2, 2), {0, 0, 0, 136, 216}},
  };
  for (const LevelCase& c : cases) {
    // ApplyAdjustments changes the picture in place, so each case needs a fresh row.
    RgbImage picture = GreyRow({0, 64, 128, 200, 255});
    ApplyAdjustments(c.adjust, picture);
    EXPECT_EQ(Reds(picture), c.want) << c.name;
  }
}

TEST(Adjustments, AutoLevelsStretchTheLumaPastTheOutliersAlikeForEveryChannel) {
  // 200 pixels: 0.5 % is one pixel each end, so the lone black and white
  // ones are passed over and 50 .. 150 becomes 0 .. 255.
  std::vector<int> levels = {0, 255};
  // The order matters to the indices below: 0 and 255 are pixels 0 and 1, the 50s are 2 to 99, the
  // 150s 100 to 198, and the single 100 is pixel 199.
  levels.insert(levels.end(), 98, 50);
  levels.insert(levels.end(), 99, 150);
  levels.push_back(100);
  RgbImage picture = GreyRow(levels);
  // A reddish pixel of luma 51 in place of one of the 50s.
  picture.Pixels[2 * 3 + 0] = 80;
  // Luma is 0.299 * 80 + 0.587 * 40 + 0.114 * 30 = 50.8, so the pixel still counts as 51 and the
  // low end stays at 50, held by the other 97 pixels.
  picture.Pixels[2 * 3 + 1] = 40;
  picture.Pixels[2 * 3 + 2] = 30;
  Adjustments adjust;
  adjust.AutoLevels = true;
  const AppliedAdjustments applied = ApplyAdjustments(adjust, picture);
  EXPECT_EQ(applied.LevelsLow, 50);
  EXPECT_EQ(applied.LevelsHigh, 150);
  const auto at = [&](std::size_t pixel, int channel) {
    return picture.Pixels[pixel * 3 + static_cast<std::size_t>(channel)];
  };
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(1, 0), 255);
  // Pixel 3 is the first 50 left untouched by the reddish one at pixel 2.
  EXPECT_EQ(at(3, 1), 0);                    // 50
  EXPECT_EQ(at(150, 2), 255);                // 150
  EXPECT_EQ(at(levels.size() - 1, 0), 128);  // 100: 127.5
  // (80 - 50) * 2.55 = 76.5; 40 and 30 below 50.
  EXPECT_EQ(at(2, 0), 77);
  EXPECT_EQ(at(2, 1), 0);
  EXPECT_EQ(at(2, 2), 0);

  // Low and high coincide at 90 here, so a stretch by 255 / (high - low) would divide by zero; the
  // pixels must come back unchanged.
  RgbImage flat = GreyRow(std::vector<int>(50, 90));
  ApplyAdjustments(adjust, flat);
  EXPECT_EQ(Reds(flat), std::vector<int>(50, 90)) << "a picture of one level has nothing to stretch";
}

TEST(Adjustments, SharpeningOvershootsAnEdgeByTheBlursDifference) {
  // A vertical edge 100 | 200 in a 6 x 4 picture; radius 0.5 gives the
  // weights 0.78657, 0.10645, 0.00026 either side, so the pixel beside the
  // edge blurs to 100 + 100 * (0.10645 + 0.00026) = 110.67 and becomes
  // 100 - 10.67 = 89.33; its mirror 210.67.
  RgbImage picture(6, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      for (int c = 0; c < 3; ++c) picture.Row(y)[x * 3 + c] = x < 3 ? 100 : 200;
    }
  }
  Adjustments adjust;
  adjust.SharpenAmount = 1;
  adjust.SharpenRadius = 0.5;
  ApplyAdjustments(adjust, picture);
  for (int y = 0; y < 4; ++y) {
    std::vector<int> row;
    for (int x = 0; x < 6; ++x) row.push_back(picture.Row(y)[x * 3 + 1]);
    // The next pixel out only feels the outermost weight: 100 * 0.00026 = 0.03 of a level, which
    // rounds back to 100 or 200.
    EXPECT_EQ(row, (std::vector<int>{100, 100, 89, 211, 200, 200})) << "row " << y;
  }

  // The same edge lying across, in a picture taller than the blur's reach.
  RgbImage lying(3, 8);
  for (int y = 0; y < 8; ++y) {
    // A row is 3 pixels of 3 channels, hence 9 bytes, all alike.
    for (int x = 0; x < 9; ++x) lying.Row(y)[x] = y < 4 ? 100 : 200;
  }
  ApplyAdjustments(adjust, lying);
  std::vector<int> column;
  // Byte 4 is the green of the middle pixel, 1 * 3 + 1.
  for (int y = 0; y < 8; ++y) column.push_back(lying.Row(y)[4]);
  EXPECT_EQ(column, (std::vector<int>{100, 100, 100, 89, 211, 200, 200, 200}));

  RgbImage flat = GreyRow(std::vector<int>(20, 77));
  // The amount multiplies the difference from the blur, so weights that did not sum to one would
  // show: a blur off by 0.2 would move the level by a whole step.
  adjust.SharpenAmount = 5;
  adjust.SharpenRadius = 3;
  ApplyAdjustments(adjust, flat);
  EXPECT_EQ(Reds(flat), std::vector<int>(20, 77)) << "a flat picture has no edge to sharpen";
}

TEST(Adjustments, StepsAreListedInTheOrderAppliedAndValuesOutsideTheirRangesRefused) {
  Adjustments none;
  EXPECT_TRUE(none.Steps().empty());
  EXPECT_FALSE(none.Any());
  Adjustments all = With(5, 1.5, 0.8);
  all.AutoLevels = true;
  all.SharpenAmount = 2;
  all.SharpenRadius = 1.5;
  std::vector<std::string> names;
  for (const AdjustmentStep& step : all.Steps()) names.emplace_back(step.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"auto-levels", "brightness", "contrast", "gamma", "sharpen"}));
  // Stops the test before Values[1] is read from a shorter list. Sharpening, the last step, lists
  // its radius second; the amount of 2 tells the two apart.
  ASSERT_EQ(all.Steps().back().Values.size(), 2u);
  EXPECT_EQ(all.Steps().back().Values[1].Number, 1.5);
  EXPECT_TRUE(all.Check().Ok());

  // NaN compares false with both bounds, so a check that only asks whether a value is below or
  // above its range would let it pass.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Wrong {
    Adjustments adjust;
    const char* says;
  };
  Adjustments sharp;
  sharp.SharpenAmount = 1;
  sharp.SharpenRadius = 0.1;
  for (const Wrong& wrong :
       {Wrong{With(256, 1, 1), "brightness 256 is outside -255 to 255"},
        Wrong{With(0, -0.5, 1), "contrast -0.5 is outside 0 to 10"},
        Wrong{With(0, 1, 0), "gamma 0 is outside 0.1 to 10"}, Wrong{With(0, 1, nan), "gamma nan is outside 0.1 to 10"},
        Wrong{sharp, "sharpening radius 0.1 is outside 0.3 to 20"}}) {
    // Each case has a single value out of range, so the message, compared whole, must name that
    // one along with its limits.
    EXPECT_EQ(wrong.adjust.Check().Error(), wrong.says);
  }
}

// The odd width gives rows of 37 * 3 = 111 bytes, so any rounding of rows to a multiple of four
// would shift the pixels.
TEST(PngFile, HoldsThePicturesPixelsExactly) {
  const testing::Image pattern = testing::TestPattern(37, 23);
  RgbImage picture(pattern.width, pattern.height);
  // Replaces the whole buffer, so the pattern must hold exactly 37 * 23 * 3 = 2553 tightly packed
  // bytes.
  picture.Pixels = pattern.pixels;
  const auto png = EncodePng(picture);
  ASSERT_TRUE(png.Ok()) << png.Error();
  testing::TempFolder folder;
  testing::WriteBytes(folder / "p.png", *png);
  const auto back = testing::ReadPng(folder / "p.png");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 37);
  EXPECT_EQ(back->height, 23);
  EXPECT_EQ(back->pixels, pattern.pixels);
  // A picture without pixels is refused with an error rather than encoded as an empty file.
  EXPECT_FALSE(EncodePng(RgbImage()).Ok());
}

}  // namespace
}  // namespace kesto::imaging
