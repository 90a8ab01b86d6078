// The change detector, the kept frames and their events; see activity.h.
#include "jobs/activity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "imaging/jpeg_picture.h"
#include "recording/frame_bounds.h"

namespace kesto::jobs {

static_assert(PictureRegion::MaxEdge == imaging::JpegPicture::MaxDimension);

namespace {

using recording::StampTime;

// The quartiles of 8-bit values from their histogram, the values of a
// level spread evenly over it, so that two pictures a little apart give
// quartiles a little apart rather than the same whole level. One walk over
// the levels for all three: it runs for every frame.
std::array<float, 3> Quartiles(std::span<const std::uint8_t> values) {
  std::array<int, 256> histogram{};
  for (const std::uint8_t v : values) ++histogram[v];
  const auto n = static_cast<float>(values.size());
  const std::array<float, 3> targets = {0.25f * n, 0.5f * n, 0.75f * n};
  std::array<float, 3> quartiles = {255, 255, 255};
  std::size_t next = 0;
  int before = 0;
  for (int level = 0; level < 256 && next < targets.size(); ++level) {
    const int here = histogram[static_cast<std::size_t>(level)];
    const int after = before + here;
    while (next < targets.size() && here > 0 && static_cast<float>(after) >= targets[next]) {
      quartiles[next] = static_cast<float>(level) - 0.5f + (targets[next] - static_cast<float>(before)) / static_cast<float>(here);
      ++next;
    }
    before = after;
  }
  return quartiles;
}

// The median of differences to a sixteenth of a level, from a histogram;
// differences past 32 levels all count as 32, as only a median among small
// ones matters.
float MedianDifference(std::span<const float> values) {
  constexpr int Steps = 16, Bins = 32 * Steps;
  std::array<int, Bins + 1> histogram{};
  for (const float v : values) ++histogram[static_cast<std::size_t>(std::min(v * Steps, static_cast<float>(Bins)))];
  const int half = (static_cast<int>(values.size()) + 1) / 2;
  int seen = 0;
  for (int bin = 0; bin <= Bins; ++bin) {
    seen += histogram[static_cast<std::size_t>(bin)];
    if (seen >= half) return (static_cast<float>(bin) + 0.5f) / Steps;
  }
  return static_cast<float>(Bins) / Steps;
}

// A flatter picture's quartiles say nothing of its gain.
constexpr float MinSpread = 4;
constexpr float MinGain = 0.5f, MaxGain = 2.0f;

// The tone map from the last picture to the new one, matched on the
// quartiles of both: a gain from their spreads and an offset from their
// medians. A thing covering part of the picture hardly moves them, while a
// change of the whole picture's exposure, slow or sudden, moves them all.
// As a table of what each level of the last picture predicts.
using Prediction = std::array<float, 256>;
void PredictExposure(const std::array<float, 3>& before, const std::array<float, 3>& after, Prediction& predicted) {
  float gain = 1;
  if (before[2] - before[0] >= MinSpread) gain = std::clamp((after[2] - after[0]) / (before[2] - before[0]), MinGain, MaxGain);
  const float offset = after[1] - gain * before[1];
  for (int level = 0; level < 256; ++level) predicted[static_cast<std::size_t>(level)] = gain * static_cast<float>(level) + offset;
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

os::Result<PictureRegion> PictureRegion::Parse(std::string_view text) {
  const std::string quoted = "\"" + std::string(text) + "\"";
  const std::string notFour = quoted + " is not X,Y,WIDTH,HEIGHT: four whole numbers of pixels apart by commas";
  std::int64_t numbers[4] = {};
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const auto number = recording::ParseWholeNumber(std::string(text.substr(start, comma - start)));
    if (!number || count == 4) return os::Failure{notFour};
    numbers[count] = *number;
    if (comma == text.size()) break;
    start = comma + 1;
  }
  if (count != 3) return os::Failure{notFour};
  if (numbers[0] < 0 || numbers[1] < 0) {
    return os::Failure{quoted + " starts left of or above the picture: X and Y are 0 or more"};
  }
  if (numbers[2] <= 0 || numbers[3] <= 0) return os::Failure{quoted + " has no area: WIDTH and HEIGHT are above 0"};
  // Each part checked before the sum, which could pass the largest number.
  for (const int axis : {0, 1}) {
    if (numbers[axis] >= MaxEdge || numbers[axis + 2] > MaxEdge - numbers[axis]) {
      return os::Failure{quoted + " reaches past " + std::to_string(MaxEdge) +
                         " pixels, more than any frame's side"};
    }
  }
  return PictureRegion{static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), static_cast<int>(numbers[2]),
                       static_cast<int>(numbers[3])};
}

os::Status PictureRegion::FitsIn(int width, int height) const {
  if (X >= 0 && Y >= 0 && Width > 0 && Height > 0 && std::int64_t{X} + Width <= width &&
      std::int64_t{Y} + Height <= height) {
    return {};
  }
  return os::Failure{Text() + " does not fit in the picture: the frame is " + std::to_string(width) +
                     " × " + std::to_string(height)};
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
  // Most words of a still camera's maps are empty, and without a popcount
  // instruction of the build's target each count is a call.
  int changed = 0;
  for (std::size_t i = 0; i < words_.size() && i < map.size(); ++i) {
    if (const std::uint64_t both = words_[i] & map[i]; both != 0) changed += std::popcount(both);
  }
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

std::vector<FrameScore> ScoresIn(const ActivityTrack& track, const std::optional<PictureRegion>& region) {
  std::vector<FrameScore> scores;
  if (!track.Grid()) return scores;
  const RegionMask mask(*track.Grid(), region);
  scores.reserve(static_cast<std::size_t>(track.Size()));
  for (std::int32_t i = 0; i < track.Size(); ++i) scores.push_back(track.ScoreOf(i, mask));
  return scores;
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
  EventJoiner joiner;
  for (std::int32_t i = 0; i < track.Size(); ++i) joiner.Add(track.ScoreOf(i, mask));
  return joiner.Events();
}

void EventJoiner::Add(const FrameScore& score) {
  if (score.When) now_ = score.When->time_since_epoch().count();
  if (score.State != FrameActivity::Compared || !score.Active) return;
  const bool joins = !events_.empty() && (now_ == ActivityTrack::NoStamp || lastActive_ == ActivityTrack::NoStamp ||
                                          (now_ >= lastActive_ && now_ - lastActive_ <= ActivityTrack::JoinSeconds));
  if (!joins) {
    events_.push_back({score.Frame, score.Frame, score.When, score.When, score.Score, score.Frame});
  } else {
    ActivityEvent& event = events_.back();
    event.LastFrame = score.Frame;
    event.LastStamp = score.When;
    if (score.Score > event.Peak) {
      event.Peak = score.Score;
      event.PeakFrame = score.Frame;
    }
  }
  lastActive_ = now_;
}

ChangeDetector::ChangeDetector(const CellGrid& grid)
    : grid_(grid), noise_(static_cast<std::size_t>(grid.BlockColumns) * static_cast<std::size_t>(grid.BlockRows), 0) {}

bool ChangeDetector::Compare(const imaging::BlockMeans& means, std::span<std::uint64_t> map) {
  std::fill(map.begin(), map.end(), 0);
  const std::span<const std::uint8_t> now = means.Luma;
  if (last_.empty()) {
    last_.assign(now.begin(), now.end());
    lastQuartiles_ = Quartiles(now);
    return false;
  }
  const std::array<float, 3> quartiles = Quartiles(now);
  Prediction predicted;
  PredictExposure(lastQuartiles_, quartiles, predicted);
  if (!noiseKnown_) {
    // The first comparison tells the picture's noise as a whole, which each
    // block then refines; the median leaves out whatever moved.
    std::vector<float> differences(now.size());
    for (std::size_t i = 0; i < now.size(); ++i) differences[i] = std::fabs(static_cast<float>(now[i]) - predicted[last_[i]]);
    std::fill(noise_.begin(), noise_.end(), std::max(QuietestNoise, MedianDifference(differences)));
    noiseKnown_ = true;
  }
  for (int by = 0; by < grid_.BlockRows; ++by) {
    const int cellRow = by / grid_.CellBlocks * grid_.Columns;
    const auto rowStart = static_cast<std::size_t>(by * grid_.BlockColumns);
    for (int bx = 0; bx < grid_.BlockColumns; ++bx) {
      const std::size_t i = rowStart + static_cast<std::size_t>(bx);
      const float difference = std::fabs(static_cast<float>(now[i]) - predicted[last_[i]]);
      float& noise = noise_[i];
      if (difference > std::max(FloorLevels, NoiseFactor * noise)) {
        const int cell = cellRow + bx / grid_.CellBlocks;
        map[static_cast<std::size_t>(cell / 64)] |= std::uint64_t{1} << (cell % 64);
      } else {
        noise = std::max(QuietestNoise, noise + (difference - noise) * NoiseLearning);
      }
    }
  }
  last_.assign(now.begin(), now.end());
  lastQuartiles_ = quartiles;
  return true;
}

}  // namespace kesto::jobs
