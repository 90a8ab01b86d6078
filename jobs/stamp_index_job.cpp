#include "jobs/stamp_index_job.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "recording/all_frames.h"
#include "recording/frame_locator.h"
#include "recording/slot.h"

namespace kesto::jobs {

namespace {

// Headers asked of the system ahead of the reads: a card answers many
// outstanding reads about as fast as one.
constexpr std::int32_t AheadFrames = 256;

// Where frame lies in the numbering the recording was opened in: its
// index's, or every frame's on the card.
std::optional<recording::FrameLocation> Where(const recording::ReadableRecording& recording, std::int32_t frame) {
  if (const recording::AllFrames* all = recording.All()) return all->Locate(frame);
  return recording::LocateFrame(recording.Set().Index(), frame);
}

const os::FileHandle& DataFile(const recording::ReadableRecording& recording, int file) {
  if (const recording::AllFrames* all = recording.All()) return all->DataFile(file);
  return recording.Set().DataFile(file);
}

}  // namespace

std::optional<recording::StampIndex> BuildStampIndex(recording::ReadableRecording& recording,
                                                     const JobControl& control,
                                                     const std::function<void(StampChunk)>& chunk,
                                                     std::int32_t chunkFrames) {
  recording::StampIndex index;
  const std::int32_t total = recording.TotalFrames();
  // The stamps alone: their texts, never shown from here, are not made.
  auto buffer = std::make_unique<recording::FrameBuffer>();
  StampChunk pending;
  for (std::int32_t frame = 0; frame < total; ++frame) {
    if (control.Cancelled()) return std::nullopt;
    // The next run's headers are asked for while this one's are read.
    if (frame % AheadFrames == 0) {
      recording.Reader().AdviseHeaders(frame == 0 ? 0 : frame + AheadFrames, std::min(total, frame + 2 * AheadFrames));
    }
    const auto where = Where(recording, frame);
    const auto when = where ? recording::ReadSlotAsFrame(DataFile(recording, where->File), *where, *buffer,
                                                         recording::StampTexts::Skipped)
                                  .When
                            : std::nullopt;
    index.Add(when);
    control.Report(std::int64_t{frame} + 1, total);
    if (!chunk) continue;
    if (pending.Stamps.empty()) pending.First = frame;
    pending.Stamps.push_back(when);
    if (static_cast<std::int32_t>(pending.Stamps.size()) == chunkFrames || frame + 1 == total) {
      chunk(std::move(pending));
      pending = {};
    }
  }
  return index;
}

void StampIndexBuild::Report(std::int64_t done, std::int64_t total) {
  const std::lock_guard lock(mutex_);
  done_ = done;
  total_ = total;
}

void StampIndexBuild::Finish(std::shared_ptr<const recording::StampIndex> index) {
  {
    const std::lock_guard lock(mutex_);
    if (finished_) return;
    finished_ = true;
    index_ = std::move(index);
  }
  changed_.notify_all();
}

bool StampIndexBuild::Finished() const {
  const std::lock_guard lock(mutex_);
  return finished_;
}

std::shared_ptr<const recording::StampIndex> StampIndexBuild::Wait(const JobControl& control) const {
  std::unique_lock lock(mutex_);
  while (!finished_) {
    if (control.Cancelled()) return nullptr;
    const std::int64_t done = done_, total = total_;
    lock.unlock();
    if (total > 0) control.Report(done, total);
    lock.lock();
    // A cancel is heard within a tenth of a second.
    changed_.wait_for(lock, std::chrono::milliseconds(100));
  }
  return index_;
}

std::optional<recording::SearchResult> HalveToTime(recording::ReadableRecording& recording,
                                                   recording::StampTime moment, const JobControl& control) {
  const recording::SearchResult found =
      recording::FindByHalving(recording.TotalFrames(), moment, [&](std::int32_t frame) {
        return control.Cancelled() ? std::nullopt : recording.Reader().ReadHeader(frame).When;
      });
  if (control.Cancelled()) return std::nullopt;
  return found;
}

}  // namespace kesto::jobs
