// The picture adjustments; see adjustments.h.
#include "imaging/adjustments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kesto::imaging {
namespace {

double Clamped(double value, double low, double high) { return std::min(std::max(value, low), high); }
double Level(double value) { return Clamped(value, 0, 255); }

std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

os::Status InRange(const char* name, double value, double low, double high) {
  if (value >= low && value <= high) return {};  // NaN fails both
  return os::Failure{std::string(name) + " " + NumberText(value) + " is outside " + NumberText(low) + " to " +
                     NumberText(high)};
}

// The luma levels below which and above which the clip share of the
// picture lies; low == high for a picture of one level.
std::pair<int, int> LumaBounds(const RgbImage& picture) {
  std::array<std::int64_t, 256> counts{};
  const std::size_t pixels = picture.Pixels.size() / 3;
  const std::uint8_t* p = picture.Pixels.data();
  for (std::size_t i = 0; i < pixels; ++i, p += 3) {
    // Rec. 601 weights in thousandths, rounded.
    counts[(299u * p[0] + 587u * p[1] + 114u * p[2] + 500u) / 1000u] += 1;
  }
  const auto clip = static_cast<std::int64_t>(static_cast<double>(pixels) * Adjustments::AutoLevelsClip);
  int low = 0;
  for (std::int64_t seen = counts[0]; seen <= clip && low < 255;) seen += counts[static_cast<std::size_t>(++low)];
  int high = 255;
  for (std::int64_t seen = counts[255]; seen <= clip && high > 0;) seen += counts[static_cast<std::size_t>(--high)];
  return {low, std::max(low, high)};
}

// The Gaussian of standard deviation sigma over -reach..reach, summing to 1.
std::vector<float> GaussianWeights(double sigma) {
  const int reach = static_cast<int>(std::ceil(3 * sigma));
  std::vector<float> weights(static_cast<std::size_t>(2 * reach + 1));
  double sum = 0;
  for (int i = -reach; i <= reach; ++i) sum += std::exp(-0.5 * i * i / (sigma * sigma));
  for (int i = -reach; i <= reach; ++i) {
    weights[static_cast<std::size_t>(i + reach)] = static_cast<float>(std::exp(-0.5 * i * i / (sigma * sigma)) / sum);
  }
  return weights;
}

// Unsharp mask: the picture plus amount times its difference from its blur.
// The blur goes across each row (padded with its edge pixels), then down
// whole rows at a time, so that the inner loops run over memory in order.
// Only the rows across that the blur down still needs are kept, a ring of
// 2 * reach + 1: a whole frame of floats would be four times its pixels.
void Sharpen(RgbImage& picture, double amount, double radius) {
  const int width = picture.Width;
  const int height = picture.Height;
  if (width == 0 || height == 0) return;
  const std::vector<float> weights = GaussianWeights(radius);
  const int reach = static_cast<int>(weights.size() / 2);
  const std::size_t rowLength = picture.Stride();
  const auto ringRows = static_cast<std::size_t>(2 * reach + 1);
  std::vector<float> ring(ringRows * rowLength);
  const auto acrossRow = [&](int y) { return &ring[static_cast<std::size_t>(y) % ringRows * rowLength]; };
  std::vector<float> padded((static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(reach)) * 3);
  // Row y blurred across, from the picture's row before it is sharpened.
  const auto blurAcross = [&](int y) {
    const std::uint8_t* row = picture.Row(y);
    for (int x = -reach; x < width + reach; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(std::clamp(x, 0, width - 1)) * 3;
      for (int c = 0; c < 3; ++c) padded[static_cast<std::size_t>(x + reach) * 3 + static_cast<std::size_t>(c)] = p[c];
    }
    float* out = acrossRow(y);
    for (std::size_t k = 0; k < rowLength; ++k) out[k] = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
      const float w = weights[i];
      const float* from = &padded[i * 3];
      for (std::size_t k = 0; k < rowLength; ++k) out[k] += w * from[k];
    }
  };
  const auto gain = static_cast<float>(amount);
  std::vector<float> blurred(rowLength);
  int across = 0;  // rows blurred across so far
  for (int y = 0; y < height; ++y) {
    // Every row the blur down reads is blurred across before row y, the
    // first of them to be sharpened, changes.
    for (; across <= std::min(height - 1, y + reach); ++across) blurAcross(across);
    for (std::size_t k = 0; k < rowLength; ++k) blurred[k] = 0;
    for (int i = -reach; i <= reach; ++i) {
      const float w = weights[static_cast<std::size_t>(i + reach)];
      const float* from = acrossRow(std::clamp(y + i, 0, height - 1));
      for (std::size_t k = 0; k < rowLength; ++k) blurred[k] += w * from[k];
    }
    std::uint8_t* p = picture.Row(y);
    for (std::size_t k = 0; k < rowLength; ++k) {
      // Clamped first, so adding a half and cutting rounds as lround would.
      const float level = std::min(std::max(p[k] + gain * (p[k] - blurred[k]), 0.0f), 255.0f);
      p[k] = static_cast<std::uint8_t>(level + 0.5f);
    }
  }
}

}  // namespace

std::vector<AdjustmentStep> Adjustments::Steps() const {
  std::vector<AdjustmentStep> steps;
  if (AutoLevels) steps.push_back({"auto-levels", {}});
  if (Brightness != 0) steps.push_back({"brightness", {{"value", Brightness}}});
  if (Contrast != 1) steps.push_back({"contrast", {{"value", Contrast}}});
  if (Gamma != 1) steps.push_back({"gamma", {{"value", Gamma}}});
  if (SharpenAmount != 0) steps.push_back({"sharpen", {{"amount", SharpenAmount}, {"radius", SharpenRadius}}});
  return steps;
}

os::Status Adjustments::Check() const {
  for (const os::Status& fits :
       {InRange("brightness", Brightness, MinBrightness, MaxBrightness),
        InRange("contrast", Contrast, MinContrast, MaxContrast), InRange("gamma", Gamma, MinGamma, MaxGamma),
        InRange("sharpening amount", SharpenAmount, MinSharpenAmount, MaxSharpenAmount),
        InRange("sharpening radius", SharpenRadius, MinSharpenRadius, MaxSharpenRadius)}) {
    if (!fits.Ok()) return fits;
  }
  return {};
}

AppliedAdjustments ApplyAdjustments(const Adjustments& adjustments, RgbImage& picture) {
  AppliedAdjustments applied;
  const double brightness = Clamped(adjustments.Brightness, Adjustments::MinBrightness, Adjustments::MaxBrightness);
  const double contrast = Clamped(adjustments.Contrast, Adjustments::MinContrast, Adjustments::MaxContrast);
  const double gamma = Clamped(adjustments.Gamma, Adjustments::MinGamma, Adjustments::MaxGamma);
  const bool levels = adjustments.AutoLevels || brightness != 0 || contrast != 1 || gamma != 1;
  if (levels) {
    const auto [low, high] = adjustments.AutoLevels ? LumaBounds(picture) : std::pair<int, int>{0, 255};
    applied.LevelsLow = low;
    applied.LevelsHigh = high;
    std::array<std::uint8_t, 256> table{};
    for (int level = 0; level < 256; ++level) {
      double x = level;
      if (high > low) x = Level((x - low) * 255.0 / (high - low));
      x = Level(x + brightness);
      x = Level((x - 127.5) * contrast + 127.5);
      if (gamma != 1) x = Level(255.0 * std::pow(x / 255.0, 1.0 / gamma));
      table[static_cast<std::size_t>(level)] = static_cast<std::uint8_t>(std::lround(x));
    }
    for (std::uint8_t& value : picture.Pixels) value = table[value];
  }
  const double amount =
      Clamped(adjustments.SharpenAmount, Adjustments::MinSharpenAmount, Adjustments::MaxSharpenAmount);
  if (amount > 0) {
    Sharpen(picture, amount,
            Clamped(adjustments.SharpenRadius, Adjustments::MinSharpenRadius, Adjustments::MaxSharpenRadius));
  }
  return applied;
}

RgbImage CroppedImage(const RgbImage& picture, int x, int y, int width, int height) {
  RgbImage part(width, height);
  for (int row = 0; row < height; ++row) {
    const std::uint8_t* from = picture.Row(y + row) + static_cast<std::size_t>(x) * 3;
    std::copy(from, from + part.Stride(), part.Row(row));
  }
  return part;
}

}  // namespace kesto::imaging
