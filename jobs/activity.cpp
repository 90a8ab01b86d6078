// The change detector, the kept frames and their events; see activity.h.
#include "jobs/activity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace kesto::jobs {
namespace {

using recording::StampTime;

// A quantile of 8-bit values from their histogram, values spread evenly
// over their level, so that two pictures a little apart give quantiles a
// little apart rather than the same whole level.
float Quantile(const std::array<int, 256>& histogram, int count, float share) {
  const float target = share * static_cast<float>(count);
  float before = 0;
  for (int level = 0; level < 256; ++level) {
    const auto here = static_cast<float>(histogram[static_cast<std::size_t>(level)]);
    if (here > 0 && before + here >= target) return static_cast<float>(level) - 0.5f + (target - before) / here;
    before += here;
  }
  return 255;
}

std::array<float, 3> Quartiles(std::span<const std::uint8_t> values) {
  std::array<int, 256> histogram{};
  for (const std::uint8_t v : values) ++histogram[v];
  const int n = static_cast<int>(values.size());
  return {Quantile(histogram, n, 0.25f), Quantile(histogram, n, 0.5f), Quantile(histogram, n, 0.75f)};
}

float Median(std::span<const float> values, std::vector<float>& scratch) {
  scratch.assign(values.begin(), values.end());
  const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
  std::nth_element(scratch.begin(), middle, scratch.end());
  return *middle;
}

// The tone map from the last picture to the new one: new = Gain * last + Offset.
struct Exposure {
  float Gain = 1;
  float Offset = 0;
  float Predict(std::uint8_t last) const { return Gain * static_cast<float>(last) + Offset; }
};

// A flatter picture's quartiles say nothing of its gain.
constexpr float MinSpread = 4;
constexpr float MinGain = 0.5f, MaxGain = 2.0f;

// First matched on the quartiles, then refitted by least squares on the
// blocks that fit the first guess: the quartiles are robust to a thing
// moving, the fit precise to a small fraction of a level.
Exposure MatchExposure(std::span<const std::uint8_t> last, std::span<const std::uint8_t> now,
                       std::vector<float>& scratch) {
  const auto before = Quartiles(last);
  const auto after = Quartiles(now);
  Exposure guess;
  if (before[2] - before[0] >= MinSpread) guess.Gain = std::clamp((after[2] - after[0]) / (before[2] - before[0]), MinGain, MaxGain);
  guess.Offset = after[1] - guess.Gain * before[1];

  scratch.resize(last.size());
  for (std::size_t i = 0; i < last.size(); ++i) scratch[i] = std::fabs(static_cast<float>(now[i]) - guess.Predict(last[i]));
  std::vector<float> sorted;
  const float spread = Median(scratch, sorted);
  const float fits = std::max(ChangeDetector::FloorLevels, 4 * spread);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (std::size_t i = 0; i < last.size(); ++i) {
    if (scratch[i] > fits) continue;
    const double x = last[i], y = now[i];
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double varX = n * sxx - sx * sx;
  if (n < 2 || varX < n * n * MinSpread) return guess;
  Exposure fitted;
  fitted.Gain = std::clamp(static_cast<float>((n * sxy - sx * sy) / varX), MinGain, MaxGain);
  fitted.Offset = static_cast<float>((sy - fitted.Gain * sx) / n);
  return fitted;
}

// A frame's blocks learn their noise slowly: a sixteenth of the way each
// frame they did not change.
constexpr float NoiseLearning = 1.0f / 16;
// No block is taken for quieter than this, so a block that was perfectly
// still for a while still needs FloorLevels to change.
constexpr float QuietestNoise = 0.25f;

}  // namespace

std::string PictureRegion::Text() const {
  return std::to_string(X) + "," + std::to_string(Y) + "," + std::to_string(Width) + "," + std::to_string(Height);
}

CellGrid CellGrid::For(int width, int height) {
  CellGrid grid;
  grid.Width = width;
  grid.Height = height;
  grid.BlockColumns = (width + 7) / 8;
  grid.BlockRows = (height + 7) / 8;
  for (grid.CellBlocks = 1;; ++grid.CellBlocks) {
    grid.Columns = (grid.BlockColumns + grid.CellBlocks - 1) / grid.CellBlocks;
    grid.Rows = (grid.BlockRows + grid.CellBlocks - 1) / grid.CellBlocks;
    if (grid.Cells() <= MaxCells) return grid;
  }
}

RegionMask::RegionMask(const CellGrid& grid, const std::optional<PictureRegion>& region)
    : words_(static_cast<std::size_t>(grid.MapWords()), 0) {
  const int left = region ? std::max(region->X, 0) : 0;
  const int top = region ? std::max(region->Y, 0) : 0;
  // In 64 bits: a region's far edge may lie past the largest int.
  const auto right = static_cast<int>(region ? std::min<std::int64_t>(std::int64_t{region->X} + region->Width, grid.Width) : grid.Width);
  const auto bottom = static_cast<int>(region ? std::min<std::int64_t>(std::int64_t{region->Y} + region->Height, grid.Height) : grid.Height);
  if (left >= right || top >= bottom) return;
  const int cellPixels = grid.CellBlocks * 8;
  for (int row = top / cellPixels; row <= (bottom - 1) / cellPixels; ++row) {
    for (int column = left / cellPixels; column <= (right - 1) / cellPixels; ++column) {
      const int cell = row * grid.Columns + column;
      words_[static_cast<std::size_t>(cell / 64)] |= std::uint64_t{1} << (cell % 64);
      ++cells_;
    }
  }
}

int RegionMask::ChangedIn(std::span<const std::uint64_t> map) const {
  int changed = 0;
  for (std::size_t i = 0; i < words_.size() && i < map.size(); ++i) changed += std::popcount(words_[i] & map[i]);
  return changed;
}

void ActivityTrack::SetGrid(const CellGrid& grid) {
  grid_ = grid;
  maps_.assign(states_.size() * static_cast<std::size_t>(grid.MapWords()), 0);
}

void ActivityTrack::Add(std::optional<StampTime> when, FrameActivity state, std::span<const std::uint64_t> map) {
  stamps_.push_back(when ? when->time_since_epoch().count() : NoStamp);
  states_.push_back(state);
  if (!grid_) return;
  const auto words = static_cast<std::size_t>(grid_->MapWords());
  maps_.resize(maps_.size() + words, 0);
  std::copy_n(map.begin(), std::min(words, map.size()), maps_.end() - static_cast<std::ptrdiff_t>(words));
}

std::optional<StampTime> ActivityTrack::StampOf(std::int32_t index) const {
  const std::int64_t seconds = StampSecondsOf(index);
  if (seconds == NoStamp) return std::nullopt;
  return StampTime(std::chrono::seconds(seconds));
}

std::span<const std::uint64_t> ActivityTrack::MapOf(std::int32_t index) const {
  if (!grid_) return {};
  const auto words = static_cast<std::size_t>(grid_->MapWords());
  return {maps_.data() + static_cast<std::size_t>(index) * words, words};
}

FrameScore ActivityTrack::ScoreOf(std::int32_t index, const RegionMask& mask) const {
  FrameScore score;
  score.Frame = firstFrame_ + index;
  score.State = StateOf(index);
  score.When = StampOf(index);
  if (score.State != FrameActivity::Compared || mask.Cells() == 0) return score;
  score.ChangedCells = mask.ChangedIn(MapOf(index));
  score.Score = static_cast<double>(score.ChangedCells) / mask.Cells();
  score.Active = score.ChangedCells >= std::min(ActiveCells, mask.Cells());
  return score;
}

std::size_t ActivityTrack::BytesPerFrame() const {
  return sizeof(std::int64_t) + sizeof(FrameActivity) + (grid_ ? sizeof(std::uint64_t) * static_cast<std::size_t>(grid_->MapWords()) : 0);
}

os::Result<std::vector<ActivityEvent>> EventsIn(const ActivityTrack& track, const std::optional<PictureRegion>& region) {
  std::vector<ActivityEvent> events;
  if (!track.Grid()) return events;  // no good frame: nothing changed anywhere
  const CellGrid& grid = *track.Grid();
  const RegionMask mask(grid, region);
  if (mask.Cells() == 0) {
    return os::Failure{"the region " + region->Text() + " lies outside the " + std::to_string(grid.Width) + "x" +
                       std::to_string(grid.Height) + " picture"};
  }
  // Time goes on through frames without a stamp of their own (and skipped
  // ones with one): each active frame is placed at the last stamp seen.
  std::int64_t now = ActivityTrack::NoStamp;
  std::int64_t lastActive = ActivityTrack::NoStamp;
  bool open = false;
  for (std::int32_t i = 0; i < track.Size(); ++i) {
    if (track.StampSecondsOf(i) != ActivityTrack::NoStamp) now = track.StampSecondsOf(i);
    if (track.StateOf(i) != FrameActivity::Compared) continue;
    const FrameScore score = track.ScoreOf(i, mask);
    if (!score.Active) continue;
    const bool joins = open && (now == ActivityTrack::NoStamp || lastActive == ActivityTrack::NoStamp ||
                                (now >= lastActive && now - lastActive <= ActivityTrack::JoinSeconds));
    if (!joins) {
      events.push_back({score.Frame, score.Frame, score.When, score.When, score.Score, score.Frame});
      open = true;
    } else {
      ActivityEvent& event = events.back();
      event.LastFrame = score.Frame;
      event.LastStamp = score.When;
      if (score.Score > event.Peak) {
        event.Peak = score.Score;
        event.PeakFrame = score.Frame;
      }
    }
    lastActive = now;
  }
  return events;
}

ChangeDetector::ChangeDetector(const CellGrid& grid)
    : grid_(grid), noise_(static_cast<std::size_t>(grid.BlockColumns) * static_cast<std::size_t>(grid.BlockRows), 0) {}

bool ChangeDetector::Compare(const imaging::BlockMeans& means, std::span<std::uint64_t> map) {
  std::fill(map.begin(), map.end(), 0);
  const std::span<const std::uint8_t> now = means.Luma;
  if (last_.empty()) {
    last_.assign(now.begin(), now.end());
    return false;
  }
  const Exposure exposure = MatchExposure(last_, now, residual_);
  for (std::size_t i = 0; i < now.size(); ++i) residual_[i] = std::fabs(static_cast<float>(now[i]) - exposure.Predict(last_[i]));
  if (!noiseKnown_) {
    // The first comparison tells the picture's noise as a whole, which each
    // block then refines; the median leaves out whatever moved.
    std::vector<float> scratch;
    std::fill(noise_.begin(), noise_.end(), std::max(QuietestNoise, Median(residual_, scratch)));
    noiseKnown_ = true;
  }
  for (int by = 0; by < grid_.BlockRows; ++by) {
    const int cellRow = by / grid_.CellBlocks * grid_.Columns;
    for (int bx = 0; bx < grid_.BlockColumns; ++bx) {
      const auto i = static_cast<std::size_t>(by * grid_.BlockColumns + bx);
      float& noise = noise_[i];
      if (residual_[i] > std::max(FloorLevels, NoiseFactor * noise)) {
        const int cell = cellRow + bx / grid_.CellBlocks;
        map[static_cast<std::size_t>(cell / 64)] |= std::uint64_t{1} << (cell % 64);
      } else {
        noise = std::max(QuietestNoise, noise + (residual_[i] - noise) * NoiseLearning);
      }
    }
  }
  last_.assign(now.begin(), now.end());
  return true;
}

}  // namespace kesto::jobs
