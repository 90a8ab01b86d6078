// The activity scan; see activity_job.h.
#include "jobs/activity_job.h"

#include <algorithm>
#include <memory>

#include "imaging/block_means.h"
#include "jobs/frame_verdict.h"
#include "jobs/ordered_frames.h"
#include "os/processors.h"
#include "os/thread_priority.h"

namespace kesto::jobs {
namespace {

using recording::FrameState;

// What a decoding thread found of one frame: all the comparison needs.
struct DecodedFrame {
  FrameState State = FrameState::Unreadable;
  bool HeaderValid = false;
  std::optional<recording::StampTime> When;
  std::string Where, Problem;  // for a frame that is not good
  imaging::BlockMeans Means;   // of a good frame
};

// Frames a thread takes at a time.
constexpr std::int32_t ChunkFrames = 16;

// One decoding thread's files and decoder.
struct FrameDecoder {
  recording::FrameReader* Reader = nullptr;
  imaging::BlockMeansDecoder Means;

  // Reads the slot first, then decodes its picture if the read was good. The verdict on the
  // drawing replaces the read's state and problem, so a frame that read well can still end up not
  // good.
  void Decode(std::int32_t frame, DecodedFrame& out) {
    const recording::FrameRead read = Reader->ReadFrame(frame);
    out.State = read.State;
    out.HeaderValid = read.HeaderValid;
    // A stamp counts only with a valid header; without one the frame goes on with no time.
    out.When = read.HeaderValid ? read.When : std::nullopt;
    out.Problem = read.Problem;
    if (read.State == FrameState::Good) {
      const imaging::BlockMeansResult decoded = Means.Decode(read.Jpeg, out.Means);
      PictureVerdict verdict = JudgeDrawing(decoded.Loaded, decoded.Drawn);
      out.State = verdict.State;
      out.Problem = std::move(verdict.Problem);
    }
    // Asked after decoding, so that a picture that failed to draw gets its place too.
    if (out.State != FrameState::Good) out.Where = Reader->Where(read);
  }
};

// The comparison's side: frames in order into the track.
class Comparison {
 public:
  Comparison(ActivityScan& scan, const ActivityRequest& request) : scan_(scan), request_(request) {}

  // Must be called in frame order: the first good frame sets the grid, and each later one is
  // compared against what came before it.
  void Add(std::int32_t frame, DecodedFrame& decoded) {
    // Checked before the branch below, so a picture of another size takes the skipped path and
    // never reaches the detector. After a 1920x1080 first good frame, a 1280x720 one is turned Bad
    // here.
    if (decoded.State == FrameState::Good && scan_.Track.Grid() && !FitsGrid(decoded.Means)) {
      const CellGrid& grid = *scan_.Track.Grid();
      decoded.State = FrameState::Bad;
      decoded.Problem = "its picture is " + Size(decoded.Means.Width, decoded.Means.Height) + ", not the " +
                        Size(grid.Width, grid.Height) + " of the first good frame";
    }
    if (decoded.State != FrameState::Good) {
      scan_.Skipped.Add(frame, std::move(decoded.Where), std::move(decoded.Problem),
                        decoded.HeaderValid ? decoded.When : std::nullopt);
      // A skipped frame still gets a record, as the track finds frames by their distance from its
      // first one.
      scan_.Track.Add(decoded.When, FrameActivity::Skipped);
    } else {
      // The grid depends on the picture's size, which is not known until a good frame arrives.
      if (!detector_) Start(decoded.Means);
      const bool compared = detector_->Compare(decoded.Means, map_);
      scan_.Track.Add(decoded.When, compared ? FrameActivity::Compared : FrameActivity::First, map_);
    }
    // Comes after the track's Add, because Tell scores the newest record.
    if (request_.OnFrame) Tell();
  }

 private:
  static std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

  // Needs the grid to be set; Add tests that first.
  bool FitsGrid(const imaging::BlockMeans& means) const {
    const CellGrid& grid = *scan_.Track.Grid();
    return means.Width == grid.Width && means.Height == grid.Height;
  }

  void Start(const imaging::BlockMeans& means) {
    const CellGrid grid = CellGrid::For(means.Width, means.Height);
    scan_.Track.SetGrid(grid);
    detector_.emplace(grid);
    // Sized once to the grid and reused for every good frame after.
    map_.assign(static_cast<std::size_t>(grid.MapWords()), 0);
    mask_.emplace(grid, request_.Region);
  }

  // With a first frame of 100 and three records, the index is 2 and the frame told is 102.
  void Tell() {
    const std::int32_t index = scan_.Track.Size() - 1;
    FrameScore score;
    // No mask exists before the first good frame, so frames skipped until then are told with just
    // their number and stamp.
    if (mask_) {
      score = scan_.Track.ScoreOf(index, *mask_);
    } else {
      score.Frame = scan_.Track.FirstFrame() + index;
      score.When = scan_.Track.StampOf(index);
    }
    request_.OnFrame(score);
  }

  // Held by reference, as is the request: both must outlive the comparison.
  ActivityScan& scan_;
  const ActivityRequest& request_;
  std::optional<ChangeDetector> detector_;
  std::optional<RegionMask> mask_;
  std::vector<std::uint64_t> map_;
};

}  // namespace

std::optional<recording::StampIndex> ActivityScan::StampsOfRecording(std::int32_t total) const {
  // Index i must be the recording's frame i, from 0 to total - 1. Skipped frames count towards the
  // size, so they do not prevent an index.
  if (Cancelled || Span.First != 0 || Track.FirstFrame() != 0 || Track.Size() != total) return std::nullopt;
  recording::StampIndex index;
  for (std::int32_t i = 0; i < Track.Size(); ++i) index.Add(Track.StampOf(i));
  return index;
}

os::Result<ActivityScan> ScanActivity(recording::ReadableRecording& recording, const ActivityRequest& request,
                                      const JobControl& control) {
  const std::int32_t total = recording.TotalFrames();
  // Bounds are settled before any priority changes or decoding starts, so a bad stretch fails at
  // no cost.
  const auto span = recording::ResolveFrameBounds(recording.Reader(), total, request.From, request.To);
  if (!span.Ok()) return os::Failure{recording.Path() + ": " + span.Error()};
  if (request.Background) os::RunThisThreadInBackground();
  ActivityScan scan{*span, ActivityTrack(span->First), {}, false};

  // One thread per processor but one, the one left for the comparison.
  const int wanted = request.Threads > 0 ? request.Threads : std::max(1, os::UsableProcessors() - 1);
  // With 8 usable processors and Threads at 0, wanted is 7 and the third value 4 * 7 + 2 = 30. The
  // cast widens before multiplying, so a large thread count cannot overflow an int.
  const PassShape shape{wanted, ChunkFrames, 4 * static_cast<std::int64_t>(wanted) + 2, request.Background};
  Comparison comparison(scan, request);
  const PassEnd end = RunOrderedFrames<DecodedFrame>(
      recording, FrameSequence({*span}), shape, control,
      [](recording::FrameReader& reader) {
        auto decoder = std::make_unique<FrameDecoder>();
        // Borrowed, not owned: the reader must live as long as the decoder.
        decoder->Reader = &reader;
        return decoder;
      },
      [](std::unique_ptr<FrameDecoder>& decoder, std::int32_t frame, DecodedFrame& out) { decoder->Decode(frame, out); },
      [&](std::int32_t frame, DecodedFrame& decoded) {
        comparison.Add(frame, decoded);
        return true;
      });
  // Carried over so that a partial track is neither stored by ActivityCache nor turned into a
  // stamp index.
  scan.Cancelled = end.Cancelled;
  return scan;
}

}  // namespace kesto::jobs
