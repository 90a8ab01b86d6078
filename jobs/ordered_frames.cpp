// The ordered pass over frames; see ordered_frames.h.
#include "jobs/ordered_frames.h"

#include <chrono>

namespace kesto::jobs {

// Spans 10 to 19 and 50 to 54 give starts_ 0 and 10 and a count_ of 15; Last belongs to its span,
// hence the + 1.
FrameSequence::FrameSequence(std::vector<recording::FrameSpan> spans) : spans_(std::move(spans)) {
  for (const recording::FrameSpan& span : spans_) {
    starts_.push_back(count_);
    count_ += std::int64_t{span.Last} - span.First + 1;
  }
}

std::int32_t FrameSequence::FrameAt(std::int64_t position) const {
  // The first span starting after position is one past the span that holds it. With starts_ 0 and
  // 10 and a second span from frame 50, position 12 gives 50 + 2 = 52.
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), position);
  const auto span = static_cast<std::size_t>(after - starts_.begin() - 1);
  return static_cast<std::int32_t>(spans_[span].First + (position - starts_[span]));
}

std::optional<std::int64_t> ChunkSchedule::Claim() {
  std::unique_lock lock(mutex_);
  // Staying below taken_ + ahead_ keeps two chunks in flight from sharing one place of chunk %
  // ahead_. This wait has no time limit, so a thread asleep here relies on Taken or Stop to wake
  // it.
  changed_.wait(lock, [&] { return Stopping() || next_ >= chunks_ || next_ < taken_ + ahead_; });
  if (Stopping() || next_ >= chunks_) return std::nullopt;
  return next_++;
}

void ChunkSchedule::Finished(std::int64_t chunk) {
  {
    const std::lock_guard lock(mutex_);
    finished_[static_cast<std::size_t>(chunk % ahead_)] = true;
  }
  changed_.notify_all();
}

bool ChunkSchedule::WaitFinished(std::int64_t chunk) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(50),
                           [&] { return static_cast<bool>(finished_[static_cast<std::size_t>(chunk % ahead_)]); });
}

void ChunkSchedule::Taken(std::int64_t chunk) {
  {
    const std::lock_guard lock(mutex_);
    // Cleared under the same lock that raises taken_: otherwise chunk + ahead_, which uses the
    // same place, could pass for finished before it is worked.
    finished_[static_cast<std::size_t>(chunk % ahead_)] = false;
    ++taken_;
  }
  changed_.notify_all();
}

void ChunkSchedule::Stop() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex although atomic, so that a thread between its check and its sleep in
    // Claim cannot miss the wake-up.
    stopping_ = true;
  }
  changed_.notify_all();
}

int PassThreads(std::int64_t count, const PassShape& shape) {
  // Rounded up: 65 frames in chunks of 32 make 3 chunks, so 8 wanted threads become 3. No frames
  // still give one thread.
  const std::int64_t chunks = (count + shape.ChunkFrames - 1) / shape.ChunkFrames;
  return static_cast<int>(std::clamp<std::int64_t>(shape.Threads, 1, std::max<std::int64_t>(chunks, 1)));
}

ThreadReaders::ThreadReaders(recording::ReadableRecording& recording, int wanted) {
  readers_.push_back(&recording.Reader());
  for (int i = 1; i < wanted; ++i) {
    auto again = std::make_unique<recording::ReadableRecording>();
    // A failed or differing reopening is no error: the pass runs with the readers it has so far.
    if (again->OpenLike(recording) != recording.Result() || again->TotalFrames() != recording.TotalFrames()) break;
    readers_.push_back(&again->Reader());
    own_.push_back(std::move(again));
  }
}

}  // namespace kesto::jobs
