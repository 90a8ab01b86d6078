// The pass over every slot's header block; see slot_header_pass.h.
#include "jobs/slot_header_pass.h"

#include <algorithm>
#include <memory>

#include "jobs/ordered_frames.h"
#include "os/file.h"
#include "os/processors.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {
namespace {

// Slots a thread reads at a time: long enough that the system reads ahead,
// short enough that the threads share the work and a stop is told soon.
// A slot's header is read in about a microsecond from the page cache, so
// the look-ahead is wide (a quarter of a full card, some 6 MB of results
// waiting): a thread the system sets aside for a few milliseconds does not
// hold the others up.
constexpr std::int32_t ChunkSlots = 1024;
constexpr std::int64_t ChunksAhead = 128;

// The slots of the files one after another, numbered together from 0.
class SlotPlaces {
 public:
  explicit SlotPlaces(const std::vector<PassFile>& files) {
    for (const PassFile& file : files) {
      starts_.push_back(count_);
      count_ += file.Slots;
    }
  }

  std::int64_t Count() const { return count_; }
  // The file (its place among those given) and slot at place, below Count().
  std::pair<std::size_t, std::uint32_t> At(std::int64_t place) const {
    // upper_bound passes over files with no slots, whose start repeats.
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), place);
    const auto file = static_cast<std::size_t>(after - starts_.begin() - 1);
    return {file, static_cast<std::uint32_t>(place - starts_[file])};
  }

 private:
  std::vector<std::int64_t> starts_;
  std::int64_t count_ = 0;
};

// One thread's own handles on the files, each opened when first needed,
// and its own buffer.
class SlotReader {
 public:
  explicit SlotReader(const std::vector<PassFile>& files)
      : files_(&files), handles_(files.size()), tried_(files.size(), false),
        buffer_(std::make_unique<recording::FrameBuffer>()) {}

  // The slot's frame, or nothing when it holds none or cannot be read.
  std::optional<FrameSlot> Read(std::size_t file, std::uint32_t slot) {
    if (!tried_[file]) {
      handles_[file] = os::FileHandle::OpenRegularReadOnly((*files_)[file].Path);
      tried_[file] = true;
    }
    const auto read = recording::ReadSlotAsFrame(handles_[file], {0, slot}, *buffer_, recording::StampTexts::Skipped);
    if (read.State != recording::FrameState::Good) return std::nullopt;
    return FrameSlot{slot, read.Header, read.When};
  }

 private:
  const std::vector<PassFile>* files_;
  std::vector<os::FileHandle> handles_;
  std::vector<bool> tried_;
  std::unique_ptr<recording::FrameBuffer> buffer_;
};

}  // namespace

HeaderPass ReadFrameSlots(const std::vector<PassFile>& files, const JobControl& control, int threads) {
  const SlotPlaces places(files);
  const PassShape shape{threads > 0 ? threads : os::UsableProcessors(), ChunkSlots, ChunksAhead, false};
  std::vector<std::unique_ptr<SlotReader>> readers;
  for (int i = PassThreads(places.Count(), shape); i > 0; --i) readers.push_back(std::make_unique<SlotReader>(files));

  HeaderPass pass;
  pass.Files.resize(files.size());
  const PassEnd end = RunOrderedPass<std::optional<FrameSlot>>(
      places.Count(), shape, control, readers,
      [&](SlotReader& reader, std::int64_t place, std::optional<FrameSlot>& found) {
        const auto [file, slot] = places.At(place);
        found = reader.Read(file, slot);
      },
      [&](std::int64_t place, std::optional<FrameSlot>& found) {
        if (found) pass.Files[places.At(place).first].push_back(*found);
        return true;
      });
  pass.Cancelled = end.Cancelled;
  return pass;
}

}  // namespace kesto::jobs
