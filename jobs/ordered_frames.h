// One ordered pass over frames on several threads, which verify, the
// activity scan, the survey and export share: the frames (or, for the
// survey, the slots of the data files) are cut into chunks that the
// threads claim in order, each thread reading through its own files,
// and the thread that runs the job takes their results strictly in frame
// order. The threads run at most a bounded number of chunks ahead of it,
// so memory stays bounded however slow one hard picture or the taker is. A
// stop request is heard before every frame, in the threads and in the
// taker alike: a stop inside a chunk ends the pass there, and no further
// chunk is claimed.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "jobs/job_control.h"
#include "os/thread_priority.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

// The frames of a pass: spans, in order and apart, numbered together by
// their place from 0.
class FrameSequence {
 public:
  explicit FrameSequence(std::vector<recording::FrameSpan> spans);

  std::int64_t Count() const { return count_; }
  // The frame at place position, below Count().
  std::int32_t FrameAt(std::int64_t position) const;

 private:
  std::vector<recording::FrameSpan> spans_;
  std::vector<std::int64_t> starts_;  // the place of each span's first frame
  std::int64_t count_ = 0;
};

struct PassShape {
  int Threads = 1;  // wanted; fewer when there are fewer chunks, or the recording does not open again
  std::int32_t ChunkFrames = 32;
  // Chunks claimed and not yet taken, at most: the look-ahead.
  std::int64_t ChunksAhead = 64;
  // Every thread of the pass gives way to any other work (os/thread_priority.h).
  bool Background = false;
};

struct PassEnd {
  bool Cancelled = false;  // the stop request came before the last frame was taken
  bool Declined = false;   // the taker ended the pass
};

// The chunks handed out in order, and the taker's place among them.
class ChunkSchedule {
 public:
  ChunkSchedule(std::int64_t chunks, std::int64_t ahead, const JobControl& control)
      : chunks_(chunks), ahead_(ahead), control_(control), finished_(static_cast<std::size_t>(ahead), false) {}

  // The next chunk for a thread, once it lies within the look-ahead;
  // nothing when all are out or the pass is stopping.
  std::optional<std::int64_t> Claim();
  void Finished(std::int64_t chunk);
  // Whether chunk is finished, after at most a short wait, so that the
  // taker hears a stop request meanwhile.
  bool WaitFinished(std::int64_t chunk);
  // The taker is through with chunk: its room takes another.
  void Taken(std::int64_t chunk);
  void Stop();
  // Asked by the threads before each frame.
  bool Stopping() const { return stopping_.load(std::memory_order_relaxed) || control_.Cancelled(); }

 private:
  const std::int64_t chunks_, ahead_;
  const JobControl& control_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t next_ = 0, taken_ = 0;
  std::vector<bool> finished_;  // by chunk % ahead_
  std::atomic<bool> stopping_{false};
};

// A reader for each thread: the first the caller's, each further one over
// the recording's path opened again, as long as that gives the same frames.
class ThreadReaders {
 public:
  ThreadReaders(recording::ReadableRecording& recording, int wanted);

  int Count() const { return static_cast<int>(readers_.size()); }
  recording::FrameReader& At(int thread) const { return *readers_[static_cast<std::size_t>(thread)]; }

 private:
  std::vector<std::unique_ptr<recording::ReadableRecording>> own_;
  std::vector<recording::FrameReader*> readers_;
};

// Threads a pass over count places runs on: as many as wanted, at least
// one, and no more than it has chunks.
int PassThreads(std::int64_t count, const PassShape& shape);

// Runs a pass over places 0 to count - 1, thread i working with
// workers[i] (the shape's Threads is not consulted: PassThreads says how
// many to make). work(worker, place, result) fills a Result kept from an
// earlier chunk, so that its buffers stay; take(place, result) gets them in
// order on the caller's thread and returns false to end the pass. The
// progress is told after every place taken.
template <typename Result, typename Worker, typename Work, typename Take>
PassEnd RunOrderedPass(std::int64_t count, const PassShape& shape, const JobControl& control,
                       std::vector<std::unique_ptr<Worker>>& workers, Work work, Take take) {
  const std::int64_t chunks = (count + shape.ChunkFrames - 1) / shape.ChunkFrames;
  const std::int64_t ahead = std::max<std::int64_t>(1, std::min(shape.ChunksAhead, chunks));
  ChunkSchedule schedule(chunks, ahead, control);
  std::vector<std::vector<Result>> rooms(static_cast<std::size_t>(ahead));
  const auto room = [&](std::int64_t chunk) -> std::vector<Result>& {
    return rooms[static_cast<std::size_t>(chunk % ahead)];
  };
  const auto chunkEnd = [&](std::int64_t chunk) { return std::min(count, (chunk + 1) * shape.ChunkFrames); };
  PassEnd end;
  {
    std::vector<std::jthread> threads;
    for (auto& worker : workers) {
      threads.emplace_back([&, &worker = *worker] {
        if (shape.Background) os::RunThisThreadInBackground();
        while (const auto chunk = schedule.Claim()) {
          std::vector<Result>& out = room(*chunk);
          const std::int64_t first = *chunk * shape.ChunkFrames;
          out.resize(static_cast<std::size_t>(chunkEnd(*chunk) - first));
          for (std::size_t i = 0; i < out.size(); ++i) {
            if (schedule.Stopping()) return;
            work(worker, first + static_cast<std::int64_t>(i), out[i]);
          }
          schedule.Finished(*chunk);
        }
      });
    }

    std::int64_t done = 0;
    for (std::int64_t chunk = 0; chunk < chunks && !end.Cancelled && !end.Declined; ++chunk) {
      bool finished = schedule.WaitFinished(chunk);
      while (!finished && !control.Cancelled()) finished = schedule.WaitFinished(chunk);
      if (!finished) {
        end.Cancelled = true;
        break;
      }
      for (Result& result : room(chunk)) {
        if (control.Cancelled()) {
          end.Cancelled = true;
          break;
        }
        if (!take(done, result)) {
          end.Declined = true;
          break;
        }
        control.Report(++done, count);
      }
      // A chunk left part-way frees no room: nothing more is claimed.
      if (!end.Cancelled && !end.Declined) schedule.Taken(chunk);
    }
    schedule.Stop();
  }  // the threads are joined here, before the workers they use go
  return end;
}

// Runs a pass over frames of the open recording, whose reader the caller's
// thread leaves alone meanwhile. makeWorker(reader) gives each thread its
// own state (its decoder, say) over a reader of its own, and
// work(state, frame, result) and take(frame, result) are as in
// RunOrderedPass, by frame instead of place.
template <typename Result, typename MakeWorker, typename Work, typename Take>
PassEnd RunOrderedFrames(recording::ReadableRecording& recording, const FrameSequence& frames, const PassShape& shape,
                         const JobControl& control, MakeWorker makeWorker, Work work, Take take) {
  using Worker = std::invoke_result_t<MakeWorker&, recording::FrameReader&>;
  ThreadReaders readers(recording, PassThreads(frames.Count(), shape));
  std::vector<std::unique_ptr<Worker>> workers;
  for (int i = 0; i < readers.Count(); ++i) workers.push_back(std::make_unique<Worker>(makeWorker(readers.At(i))));
  return RunOrderedPass<Result>(
      frames.Count(), shape, control, workers,
      [&](Worker& worker, std::int64_t place, Result& result) { work(worker, frames.FrameAt(place), result); },
      [&](std::int64_t place, Result& result) { return take(frames.FrameAt(place), result); });
}

}  // namespace kesto::jobs
