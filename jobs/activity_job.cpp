// The activity scan; see activity_job.h.
#include "jobs/activity_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "imaging/block_means.h"
#include "jobs/frame_verdict.h"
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

  void Decode(std::int32_t frame, DecodedFrame& out) {
    const recording::FrameRead read = Reader->ReadFrame(frame);
    out.State = read.State;
    out.HeaderValid = read.HeaderValid;
    out.When = read.HeaderValid ? read.When : std::nullopt;
    out.Problem = read.Problem;
    if (read.State == FrameState::Good) {
      const imaging::BlockMeansResult decoded = Means.Decode(read.Jpeg, out.Means);
      PictureVerdict verdict = JudgeDrawing(decoded.Loaded, decoded.Drawn);
      out.State = verdict.State;
      out.Problem = std::move(verdict.Problem);
    }
    if (out.State != FrameState::Good) out.Where = Reader->Where(read);
  }
};

// Chunks of frames in a ring of slots: the decoding threads fill them in
// any order, at most Slots chunks ahead of the comparison, which takes them
// in frame order. Memory stays bounded however slow one thread is.
class ChunkRing {
 public:
  ChunkRing(std::int64_t chunks, std::int64_t slots) : chunks_(chunks), slots_(static_cast<std::size_t>(slots)) {}

  // The next chunk for a decoding thread; nothing when all are out or the
  // scan stopped.
  std::optional<std::int64_t> Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ >= chunks_ || next_ < compared_ + Slots(); });
    if (stopped_ || next_ >= chunks_) return std::nullopt;
    return next_++;
  }
  std::vector<DecodedFrame>& Frames(std::int64_t chunk) { return slots_[Slot(chunk)].Frames; }
  void Done(std::int64_t chunk) {
    {
      const std::lock_guard lock(mutex_);
      slots_[Slot(chunk)].Ready = true;
    }
    changed_.notify_all();
  }
  // The frames of chunk once decoded; nothing after a short wait, so the
  // caller can hear a stop request meanwhile.
  std::vector<DecodedFrame>* Collect(std::int64_t chunk) {
    std::unique_lock lock(mutex_);
    Slot_& slot = slots_[Slot(chunk)];
    if (!changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return slot.Ready; })) return nullptr;
    return &slot.Frames;
  }
  // The comparison is through with chunk: its slot takes another.
  void Compared(std::int64_t chunk) {
    {
      const std::lock_guard lock(mutex_);
      slots_[Slot(chunk)].Ready = false;
      ++compared_;
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stopping_ = true;
    changed_.notify_all();
  }
  // Asked before each frame, so a stop is heard between frames.
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

 private:
  struct Slot_ {
    std::vector<DecodedFrame> Frames;
    bool Ready = false;
  };
  std::int64_t Slots() const { return static_cast<std::int64_t>(slots_.size()); }
  std::size_t Slot(std::int64_t chunk) const { return static_cast<std::size_t>(chunk % Slots()); }

  const std::int64_t chunks_;
  std::vector<Slot_> slots_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t next_ = 0, compared_ = 0;
  bool stopped_ = false;
  std::atomic<bool> stopping_{false};
};

// The comparison's side: frames in order into the track.
class Comparison {
 public:
  Comparison(ActivityScan& scan, const ActivityRequest& request) : scan_(scan), request_(request) {}

  void Add(std::int32_t frame, DecodedFrame& decoded) {
    if (decoded.State == FrameState::Good && scan_.Track.Grid() && !FitsGrid(decoded.Means)) {
      const CellGrid& grid = *scan_.Track.Grid();
      decoded.State = FrameState::Bad;
      decoded.Problem = "its picture is " + Size(decoded.Means.Width, decoded.Means.Height) + ", not the " +
                        Size(grid.Width, grid.Height) + " of the first good frame";
    }
    if (decoded.State != FrameState::Good) {
      scan_.Skipped.Add(frame, std::move(decoded.Where), std::move(decoded.Problem),
                        decoded.HeaderValid ? decoded.When : std::nullopt);
      scan_.Track.Add(decoded.When, FrameActivity::Skipped);
    } else {
      if (!detector_) Start(decoded.Means);
      const bool compared = detector_->Compare(decoded.Means, map_);
      scan_.Track.Add(decoded.When, compared ? FrameActivity::Compared : FrameActivity::First, map_);
    }
    if (request_.OnFrame) Tell();
  }

 private:
  static std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

  bool FitsGrid(const imaging::BlockMeans& means) const {
    const CellGrid& grid = *scan_.Track.Grid();
    return means.Width == grid.Width && means.Height == grid.Height;
  }

  void Start(const imaging::BlockMeans& means) {
    const CellGrid grid = CellGrid::For(means.Width, means.Height);
    scan_.Track.SetGrid(grid);
    detector_.emplace(grid);
    map_.assign(static_cast<std::size_t>(grid.MapWords()), 0);
    mask_.emplace(grid, request_.Region);
  }

  void Tell() {
    const std::int32_t index = scan_.Track.Size() - 1;
    FrameScore score;
    if (mask_) {
      score = scan_.Track.ScoreOf(index, *mask_);
    } else {
      score.Frame = scan_.Track.FirstFrame() + index;
      score.When = scan_.Track.StampOf(index);
    }
    request_.OnFrame(score);
  }

  ActivityScan& scan_;
  const ActivityRequest& request_;
  std::optional<ChangeDetector> detector_;
  std::optional<RegionMask> mask_;
  std::vector<std::uint64_t> map_;
};

}  // namespace

std::optional<recording::StampIndex> ActivityScan::StampsOfRecording(std::int32_t total) const {
  if (Cancelled || Span.First != 0 || Track.FirstFrame() != 0 || Track.Size() != total) return std::nullopt;
  recording::StampIndex index;
  for (std::int32_t i = 0; i < Track.Size(); ++i) index.Add(Track.StampOf(i));
  return index;
}

os::Result<ActivityScan> ScanActivity(recording::ReadableRecording& recording, const ActivityRequest& request,
                                      const JobControl& control) {
  const std::int32_t total = recording.TotalFrames();
  const auto span = recording::ResolveFrameBounds(recording.Reader(), total, request.From, request.To);
  if (!span.Ok()) return os::Failure{recording.Path() + ": " + span.Error()};
  if (request.Background) os::RunThisThreadInBackground();
  ActivityScan scan{*span, ActivityTrack(span->First), {}, false};
  const std::int64_t frames = std::int64_t{span->Last} - span->First + 1;
  const std::int64_t chunks = (frames + ChunkFrames - 1) / ChunkFrames;

  // The first thread reads through the caller's recording, which the
  // caller's thread leaves alone meanwhile; each further one opens its
  // own, and stays out when that does not give the same frames.
  const int wanted = request.Threads > 0 ? request.Threads : std::max(1, os::UsableProcessors() - 1);
  const auto threads = static_cast<int>(std::min<std::int64_t>(wanted, chunks));
  std::vector<std::unique_ptr<recording::ReadableRecording>> own;
  std::vector<std::unique_ptr<FrameDecoder>> decoders;
  decoders.push_back(std::make_unique<FrameDecoder>());
  decoders[0]->Reader = &recording.Reader();
  for (int i = 1; i < threads; ++i) {
    auto again = std::make_unique<recording::ReadableRecording>();
    if (again->Open(recording.Path()) != recording.Result() || again->TotalFrames() != total) break;
    decoders.push_back(std::make_unique<FrameDecoder>());
    decoders.back()->Reader = &again->Reader();
    own.push_back(std::move(again));
  }

  ChunkRing ring(chunks, 4 * static_cast<std::int64_t>(decoders.size()) + 2);
  const std::int32_t first = span->First, last = span->Last;
  std::vector<std::jthread> workers;
  for (auto& decoder : decoders) {
    workers.emplace_back([&ring, &decoder = *decoder, first, last, background = request.Background] {
      if (background) os::RunThisThreadInBackground();
      while (const auto chunk = ring.Take()) {
        const auto start = static_cast<std::int32_t>(first + *chunk * ChunkFrames);
        const std::int32_t end = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{last} + 1, std::int64_t{start} + ChunkFrames));
        std::vector<DecodedFrame>& out = ring.Frames(*chunk);
        out.resize(static_cast<std::size_t>(end - start));
        for (std::int32_t frame = start; frame < end; ++frame) {
          if (ring.Stopping()) return;
          decoder.Decode(frame, out[static_cast<std::size_t>(frame - start)]);
        }
        ring.Done(*chunk);
      }
    });
  }

  // Compared, told and stopped frame by frame, as a job is.
  Comparison comparison(scan, request);
  std::int64_t done = 0;
  for (std::int64_t chunk = 0; chunk < chunks && !scan.Cancelled;) {
    if (control.Cancelled()) {
      scan.Cancelled = true;
      break;
    }
    std::vector<DecodedFrame>* decoded = ring.Collect(chunk);
    if (decoded == nullptr) continue;
    auto frame = static_cast<std::int32_t>(first + chunk * ChunkFrames);
    for (DecodedFrame& one : *decoded) {
      comparison.Add(frame++, one);
      control.Report(++done, frames);
      if (done < frames && control.Cancelled()) {
        scan.Cancelled = true;
        break;
      }
    }
    ring.Compared(chunk);
    ++chunk;
  }
  ring.Stop();
  workers.clear();  // joined before the files and decoders they use go
  return scan;
}

}  // namespace kesto::jobs
