#include "jobs/verify_job.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "jobs/frame_verdict.h"
#include "os/processors.h"

namespace kesto::jobs {
namespace {

using recording::FrameState;

// What a thread found about one frame: all the merge needs.
struct Verdict {
  FrameState State = FrameState::Unreadable;
  bool HeaderValid = false;
  std::optional<recording::StampTime> When;
  std::string Where, Problem;  // for a frame that is not good
};

// Frames a thread takes at a time, and chunks that may wait for the merge:
// memory stays bounded while one thread is slow on a hard picture.
constexpr std::int32_t ChunkFrames = 32;
constexpr std::int64_t ChunksAhead = 64;

// One thread's reader, and its decoder unless only slots are checked.
struct ThreadJudge {
  recording::FrameReader* Reader = nullptr;
  std::unique_ptr<FrameJudge> Pictures;  // none for FrameCheck::Slot

  Verdict Judge(std::int32_t frame) {
    recording::FrameRead read = Pictures ? Pictures->Judge(frame) : Reader->ReadFrame(frame);
    Verdict verdict{read.State, read.HeaderValid, read.When, {}, {}};
    if (read.State != FrameState::Good) {
      verdict.Where = Reader->Where(read);
      verdict.Problem = std::move(read.Problem);
    }
    return verdict;
  }
};

void Merge(VerifyFindings& found, std::int32_t frame, Verdict& verdict) {
  switch (verdict.State) {
    case FrameState::Good: found.Good.Add(frame); break;
    case FrameState::Incomplete: found.Incomplete.Add(frame); break;
    case FrameState::Bad: found.Bad.Add(frame); break;
    case FrameState::Unreadable: found.Unreadable.Add(frame); break;
  }
  if (verdict.State != FrameState::Good) {
    SkippedFrames& list = verdict.State == FrameState::Incomplete ? found.Warned : found.NotGood;
    list.Add(frame, std::move(verdict.Where), std::move(verdict.Problem),
             verdict.HeaderValid ? verdict.When : std::nullopt);
  }
  // A stamp counts when the header is valid, whatever became of the data.
  if (!verdict.HeaderValid) return;
  if (verdict.When) {
    const StampedFrame stamped{frame, *verdict.When};
    if (!found.First) found.First = stamped;
    found.Last = stamped;
    found.Timeline.Add(frame, *verdict.When);
  } else {
    found.Impossible.Add(frame);
  }
}

// Chunks handed out in frame order to the threads, and their verdicts
// waiting for the merge, which takes them in the same order.
class ChunkBoard {
 public:
  explicit ChunkBoard(std::int64_t chunks) : chunks_(chunks) {}

  // The next chunk for a thread; nothing when all are out or work stopped.
  std::optional<std::int64_t> Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || next_ >= chunks_ || next_ < merged_ + ChunksAhead; });
    if (stopped_ || next_ >= chunks_) return std::nullopt;
    return next_++;
  }
  void Done(std::int64_t chunk, std::vector<Verdict> verdicts) {
    {
      const std::lock_guard lock(mutex_);
      done_.emplace(chunk, std::move(verdicts));
    }
    changed_.notify_all();
  }
  // The verdicts of chunk, once done; nothing after a short wait.
  std::optional<std::vector<Verdict>> Collect(std::int64_t chunk) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::chrono::milliseconds(50), [&] { return done_.contains(chunk); })) {
      return std::nullopt;
    }
    auto found = done_.extract(chunk);
    ++merged_;
    lock.unlock();
    changed_.notify_all();
    return std::move(found.mapped());
  }
  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopped_ = true;
      stopping_ = true;
    }
    changed_.notify_all();
  }
  // Asked by the threads before each frame: a stop is heard between frames,
  // not only between chunks.
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed); }

 private:
  const std::int64_t chunks_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t next_ = 0, merged_ = 0;
  bool stopped_ = false;
  std::atomic<bool> stopping_{false};
  std::map<std::int64_t, std::vector<Verdict>> done_;
};

// One thread per processor the program may run on.
int ThreadCount(const VerifyRequest& request) {
  return request.Threads > 0 ? request.Threads : os::UsableProcessors();
}

}  // namespace

VerifyFindings Verify(recording::ReadableRecording& recording, const VerifyRequest& request,
                      const JobControl& control) {
  VerifyFindings found(request.GapSeconds);
  const std::int32_t total = recording.TotalFrames();
  const std::int64_t chunks = (static_cast<std::int64_t>(total) + ChunkFrames - 1) / ChunkFrames;
  ChunkBoard board(chunks);

  // The first thread reads through the caller's recording; each further one
  // opens its own, and stays out when that does not give the same frames.
  std::vector<std::unique_ptr<recording::ReadableRecording>> own;
  std::vector<ThreadJudge> judges(1);
  judges[0].Reader = &recording.Reader();
  const int threads = static_cast<int>(std::min<std::int64_t>(ThreadCount(request), std::max<std::int64_t>(chunks, 1)));
  for (int i = 1; i < threads; ++i) {
    auto again = std::make_unique<recording::ReadableRecording>();
    if (again->Open(recording.Path()) != recording.Result() || again->TotalFrames() != total) break;
    judges.push_back({&again->Reader(), nullptr});
    own.push_back(std::move(again));
  }
  for (ThreadJudge& judge : judges) {
    if (request.Check == FrameCheck::Picture) judge.Pictures = std::make_unique<FrameJudge>(*judge.Reader);
  }

  std::vector<std::jthread> workers;
  for (ThreadJudge& judge : judges) {
    workers.emplace_back([&board, &judge, total] {
      while (const auto chunk = board.Take()) {
        const auto first = static_cast<std::int32_t>(*chunk * ChunkFrames);
        const std::int32_t end = std::min(total, first + ChunkFrames);
        std::vector<Verdict> verdicts;
        verdicts.reserve(static_cast<std::size_t>(end - first));
        for (std::int32_t frame = first; frame < end && !board.Stopping(); ++frame) {
          verdicts.push_back(judge.Judge(frame));
        }
        if (board.Stopping()) return;
        board.Done(*chunk, std::move(verdicts));
      }
    });
  }

  // Merged, told and stopped frame by frame, as a job is.
  for (std::int64_t chunk = 0; chunk < chunks && !found.Cancelled;) {
    if (control.Cancelled()) {
      found.Cancelled = true;
      break;
    }
    auto verdicts = board.Collect(chunk);
    if (!verdicts) continue;
    auto frame = static_cast<std::int32_t>(chunk * ChunkFrames);
    for (Verdict& verdict : *verdicts) {
      Merge(found, frame, verdict);
      control.Report(++frame, total);
      if (frame < total && control.Cancelled()) {
        found.Cancelled = true;
        break;
      }
    }
    ++chunk;
  }
  board.Stop();
  return found;  // the workers are joined as they go out of scope, before own and judges
}

}  // namespace kesto::jobs
