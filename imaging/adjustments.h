// Adjustments of a shown picture, for looking closely at a dark or soft
// frame: automatic levels, brightness, contrast, gamma and sharpening, in
// that order, on a decoded picture. The window's picture and the saved view
// go through the same function, so a saved view can be made again from
// its values. Averaging frames comes before them (jobs/frame_averager.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "imaging/rgb_image.h"
#include "os/result.h"

namespace kesto::imaging {

// One step as applied, named as the saved view's record and kesto-tag's
// options name it, with its values by name.
struct AdjustmentStep {
  struct Value {
    std::string_view Name;
    double Number = 0;
  };
  std::string_view Name;  // "auto-levels", "brightness", "contrast", "gamma", "sharpen"
  std::vector<Value> Values;
};

struct Adjustments {
  // Levels added to every channel.
  static constexpr double MinBrightness = -255;
  static constexpr double MaxBrightness = 255;
  // Factor of the distance from mid-grey (127.5).
  static constexpr double MinContrast = 0;
  static constexpr double MaxContrast = 10;
  // Above 1 lifts the dark parts: a level x becomes 255 * (x / 255)^(1 / gamma).
  static constexpr double MinGamma = 0.1;
  static constexpr double MaxGamma = 10;
  // Unsharp mask: the difference from a Gaussian blur of standard deviation
  // radius pixels, times amount, added back.
  static constexpr double MinSharpenAmount = 0;
  static constexpr double MaxSharpenAmount = 10;
  static constexpr double MinSharpenRadius = 0.3;
  static constexpr double MaxSharpenRadius = 20;
  static constexpr double DefaultSharpenRadius = 1;
  // The share of the darkest and of the brightest pixels' luma that
  // automatic levels stretch to 0 and 255.
  static constexpr double AutoLevelsClip = 0.005;

  bool AutoLevels = false;
  double Brightness = 0;
  double Contrast = 1;
  double Gamma = 1;
  double SharpenAmount = 0;
  double SharpenRadius = DefaultSharpenRadius;

  // The steps that change a picture, in the order applied; none for the
  // picture as recorded.
  std::vector<AdjustmentStep> Steps() const;
  bool Any() const { return !Steps().empty(); }
  // Whether every value lies in its range; else which does not, as
  // "contrast 12 is outside 0 to 10".
  os::Status Check() const;
  bool operator==(const Adjustments&) const = default;
};

// Applies the steps in place. Automatic levels measure the picture's luma
// (0.299 R + 0.587 G + 0.114 B) and map the level below which 0.5 % of it
// lies to 0 and the level above which 0.5 % lies to 255, one mapping for
// all three channels so colours keep their balance; a picture of one level
// is left as it is. Levels, brightness, contrast and gamma form one table
// of levels, each step clamped to 0..255 and rounded once at the end;
// sharpening follows, its blur taking the edge pixels for those beyond.
// Values outside their ranges are clamped into them.
struct AppliedAdjustments {
  // The luma levels automatic levels took for 0 and 255 (equal for a
  // picture of one level, which is left as it is).
  int LevelsLow = 0;
  int LevelsHigh = 255;
};
AppliedAdjustments ApplyAdjustments(const Adjustments& adjustments, RgbImage& picture);

// The part x, y, width x height of picture, which must lie inside it.
RgbImage CroppedImage(const RgbImage& picture, int x, int y, int width, int height);

}  // namespace kesto::imaging
