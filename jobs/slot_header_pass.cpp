#include "jobs/slot_header_pass.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "os/file.h"
#include "os/processors.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {
namespace {

// Slots a thread reads at a time: long enough that the system reads ahead,
// short enough that the threads share the work and a stop is told soon.
constexpr std::uint32_t RunSlots = 256;

struct Run {
  std::size_t File = 0;
  std::uint32_t First = 0, End = 0;
};

}  // namespace

HeaderPass ReadFrameSlots(const std::vector<PassFile>& files, const JobControl& control, int threads) {
  std::vector<Run> runs;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    for (std::uint32_t first = 0; first < files[i].Slots; first += std::min(RunSlots, files[i].Slots - first)) {
      runs.push_back({i, first, first + std::min(RunSlots, files[i].Slots - first)});
    }
    total += files[i].Slots;
  }
  std::vector<std::vector<FrameSlot>> found(runs.size());
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stopped{false};
  std::mutex telling;
  std::int64_t done = 0;

  const auto work = [&] {
    // Handles of its own, opened when first needed.
    std::vector<os::FileHandle> handles(files.size());
    std::vector<bool> tried(files.size(), false);
    auto buffer = std::make_unique<recording::FrameBuffer>();
    for (std::size_t r = next++; r < runs.size(); r = next++) {
      if (stopped || control.Cancelled()) {
        stopped = true;
        return;
      }
      const Run& run = runs[r];
      if (!tried[run.File]) {
        handles[run.File] = os::FileHandle::OpenRegularReadOnly(files[run.File].Path);
        tried[run.File] = true;
      }
      for (std::uint32_t slot = run.First; slot < run.End; ++slot) {
        if (control.Cancelled()) {
          stopped = true;
          return;
        }
        const auto read = recording::ReadSlotAsFrame(handles[run.File], {0, slot}, *buffer,
                                                     recording::StampTexts::Skipped);
        if (read.State == recording::FrameState::Good) found[r].push_back({slot, read.Header, read.When});
      }
      const std::lock_guard lock(telling);
      done += run.End - run.First;
      control.Report(done, total);
    }
  };
  const int wanted = threads > 0 ? threads : os::UsableProcessors();
  const auto count = static_cast<std::size_t>(std::clamp<std::int64_t>(
      wanted, 1, std::max<std::int64_t>(1, static_cast<std::int64_t>(runs.size()))));
  {
    std::vector<std::jthread> workers;
    for (std::size_t i = 1; i < count; ++i) workers.emplace_back(work);
    work();
  }

  HeaderPass pass;
  pass.Cancelled = stopped;
  pass.Files.resize(files.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    auto& into = pass.Files[runs[r].File];
    into.insert(into.end(), found[r].begin(), found[r].end());
  }
  return pass;
}

}  // namespace kesto::jobs
