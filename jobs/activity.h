// Activity in footage from a still camera: how much of the picture changed
// from one frame to the next, told by the brightness of its 8x8 blocks
// (imaging/block_means.h), and the events, stretches of change, that
// follow from it. What is kept of each frame, a small map of the cells
// that changed, answers a new region of the picture without decoding again.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/block_means.h"
#include "os/result.h"
#include "recording/stamp_time.h"

namespace kesto::jobs {

// Bumped whenever a change to the analysis or to what is kept changes the
// findings, so that kept findings of another version are never used.
inline constexpr std::uint32_t ActivityAnalysisVersion = 1;

// A rectangle of the picture in the frame's own pixels.
struct PictureRegion {
  // No frame is wider or taller (imaging/jpeg_picture.h): no region reaches
  // further, so that its far edges always fit in an int.
  static constexpr int MaxEdge = 8192;

  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  std::string Text() const;  // "X,Y,W,H"
  // The region Text() gives back: four whole numbers apart by commas, X and
  // Y 0 or more, Width and Height above 0, X + Width and Y + Height at most
  // MaxEdge; any other text fails, saying why. The one reading of a region
  // typed by a user or kept in the window's settings.
  static os::Result<PictureRegion> Parse(std::string_view text);
  // Whether it lies wholly inside a picture of width x height; fails with
  // "X,Y,W,H does not fit in the picture: the frame is 352 × 288" when not.
  os::Status FitsIn(int width, int height) const;
  bool operator==(const PictureRegion&) const = default;
};

// The change map's cells: squares of CellBlocks x CellBlocks blocks, as
// small as the picture allows while the map stays within MaxCells bits, so
// that a frame's map is at most 200 bytes whatever the picture's size.
struct CellGrid {
  static constexpr int MaxCells = 1600;

  int Width = 0;  // the picture's pixels
  int Height = 0;
  int BlockColumns = 0;
  int BlockRows = 0;
  int CellBlocks = 1;
  int Columns = 0;  // cells across and down
  int Rows = 0;

  static CellGrid For(int width, int height);
  int Cells() const { return Columns * Rows; }
  // A change map: bit c % 64 of word c / 64 set for a changed cell c,
  // counted row by row; at most 25 words.
  int MapWords() const { return (Cells() + 63) / 64; }
  bool operator==(const CellGrid&) const = default;
};

// What became of a frame in the scan.
enum class FrameActivity : std::uint8_t {
  Skipped,   // bad, unreadable, incomplete or of another size: not compared
  First,     // the first good frame: nothing to compare it with
  Compared,  // compared with the last good frame before it; its map tells what changed
};

// The changed cells of the frames in the region asked about: Score is the
// share of the region's cells that changed (0 to 1).
struct FrameScore {
  std::int32_t Frame = 0;
  FrameActivity State = FrameActivity::Skipped;
  std::optional<recording::StampTime> When;  // the frame's own stamp
  int ChangedCells = 0;
  double Score = 0;
  // Enough of the region changed for the frame to belong to an event.
  bool Active = false;
};

// A stretch of change: frames whose region changed, joined across pauses
// of at most JoinSeconds of stamp time.
struct ActivityEvent {
  std::int32_t FirstFrame = 0;
  std::int32_t LastFrame = 0;
  std::optional<recording::StampTime> FirstStamp;  // the frames' own stamps
  std::optional<recording::StampTime> LastStamp;
  double Peak = 0;  // the largest Score in it
  std::int32_t PeakFrame = 0;

  bool operator==(const ActivityEvent&) const = default;
};

// The cells a region covers (those it touches, clipped to the picture),
// as a map of the grid's size.
class RegionMask {
 public:
  // The whole picture when region is none; no cells when it misses it.
  RegionMask(const CellGrid& grid, const std::optional<PictureRegion>& region);

  int Cells() const { return cells_; }
  // Cells of map (a frame's change map) inside the region.
  int ChangedIn(std::span<const std::uint64_t> map) const;

 private:
  std::vector<std::uint64_t> words_;
  int cells_ = 0;
};

// What is kept of the frames of one scan: per frame its stamp, what became
// of it and its change map, at most 8 + 1 + 200 bytes. Frames are added in
// order from the first frame of the scan.
class ActivityTrack {
 public:
  static constexpr std::int64_t NoStamp = INT64_MIN;
  // Pauses in a stretch of change of at most this many seconds of stamp
  // time join its two sides into one event.
  static constexpr std::int64_t JoinSeconds = 2;
  // Changed cells a frame needs in the region (or all of a smaller one) to
  // belong to an event: a lone cell is more likely noise than a thing.
  static constexpr int ActiveCells = 2;

  explicit ActivityTrack(std::int32_t firstFrame = 0) : firstFrame_(firstFrame) {}

  // The grid is set by the first good frame; frames added before it keep an
  // empty map.
  void SetGrid(const CellGrid& grid);
  const std::optional<CellGrid>& Grid() const { return grid_; }
  void Add(std::optional<recording::StampTime> when, FrameActivity state, std::span<const std::uint64_t> map = {});

  std::int32_t FirstFrame() const { return firstFrame_; }
  std::int32_t Size() const { return static_cast<std::int32_t>(states_.size()); }
  std::optional<recording::StampTime> StampOf(std::int32_t index) const;
  std::int64_t StampSecondsOf(std::int32_t index) const { return stamps_[static_cast<std::size_t>(index)]; }
  FrameActivity StateOf(std::int32_t index) const { return states_[static_cast<std::size_t>(index)]; }
  // The map of frame FirstFrame() + index; empty before the grid is set.
  std::span<const std::uint64_t> MapOf(std::int32_t index) const;

  // The score of frame FirstFrame() + index in mask.
  FrameScore ScoreOf(std::int32_t index, const RegionMask& mask) const;
  // Bytes kept per frame in memory.
  std::size_t BytesPerFrame() const;

 private:
  std::int32_t firstFrame_;
  std::optional<CellGrid> grid_;
  std::vector<std::int64_t> stamps_;  // seconds since the epoch, or NoStamp
  std::vector<FrameActivity> states_;
  std::vector<std::uint64_t> maps_;  // MapWords() per frame once the grid is set
};

// Joins frames' scores, fed in frame order, into events: the active frames,
// across pauses of at most JoinSeconds. Time goes on through frames without
// a stamp of their own (and skipped ones with one): each active frame is
// placed at the last stamp seen. A window feeds it the scores of a scan
// still running, so that what it has found so far can be gone through.
class EventJoiner {
 public:
  void Add(const FrameScore& score);
  const std::vector<ActivityEvent>& Events() const { return events_; }

 private:
  std::vector<ActivityEvent> events_;
  std::int64_t now_ = ActivityTrack::NoStamp;
  std::int64_t lastActive_ = ActivityTrack::NoStamp;
};

// The events of the kept frames in region (the whole picture when none),
// in frame order. Fails when region lies outside the picture.
os::Result<std::vector<ActivityEvent>> EventsIn(const ActivityTrack& track,
                                                const std::optional<PictureRegion>& region);

// Each kept frame's score in region, as the scan told them: what a timeline
// draws again for a new region without decoding. None before the grid is
// known.
std::vector<FrameScore> ScoresIn(const ActivityTrack& track, const std::optional<PictureRegion>& region);

// Compares each good frame's block means with the last good frame's and
// tells which cells changed, robust to what a still camera's picture does
// on its own:
// - sensor and JPEG noise: a block changed only when its difference is
//   well above its own noise level, learnt from the frames where it did not
//   change, and above a floor a thing's edge passes easily;
// - exposure, whether it drifts slowly or jumps: the last frame's means are
//   first mapped onto the new frame's by a gain and an offset matched on
//   the quartiles of both pictures (interpolated within a level), which a
//   thing covering part of the picture hardly moves.
// One per scan, fed in frame order.
class ChangeDetector {
 public:
  // A block changed when its difference exceeds both: NoiseFactor times its
  // noise level, and FloorLevels of 255.
  static constexpr float NoiseFactor = 4.0f;
  static constexpr float FloorLevels = 6.0f;

  explicit ChangeDetector(const CellGrid& grid);

  // The changed cells of means into map (grid.MapWords() words, set
  // whole); false for the first frame, which has nothing to compare with.
  // means must have the grid's blocks.
  bool Compare(const imaging::BlockMeans& means, std::span<std::uint64_t> map);

 private:
  CellGrid grid_;
  std::vector<std::uint8_t> last_;
  std::array<float, 3> lastQuartiles_{};  // of last_
  std::vector<float> noise_;  // each block's mean difference while unchanged
  bool noiseKnown_ = false;
};

}  // namespace kesto::jobs
