/*
 * Relates physical slots to frame numbers and to the order of writing. SlotNumbering builds its
 * table once, by asking LocateFrame for the place of every frame, and FrameAt and StandingOf
 * answer from that table. The free functions and WrittenRank instead work from the index fields
 * alone, treating the files as a ring that continues from the last file into the first.
 */
#include "recording/slot_numbering.h"

namespace kesto::recording {
namespace {

// Capped because the result bounds subscripts into SlotCount, which has MaxDataFiles entries.
int FilesOf(const RecordingIndex& index) { return index.FileCount < MaxDataFiles ? index.FileCount : MaxDataFiles; }

std::uint32_t CountOf(const RecordingIndex& index, int file) {
  return index.SlotCount[static_cast<std::size_t>(file)];
}

}  // namespace

const char* StandingName(SlotStanding standing) {
  switch (standing) {
    case SlotStanding::Numbered: return "numbered";
    case SlotStanding::Guard: return "guard";
    case SlotStanding::Newest: return "newest";
    case SlotStanding::PastWritePosition: return "past-write-position";
    case SlotStanding::PastCount: return "past-count";
    case SlotStanding::FileOutsideIndex: return "file-outside-index";
    case SlotStanding::NoIndex: return "no-index";
  }
  return "numbered";
}

// Follows the physical ring without regard to the write position. Empty files are skipped, and the
// last step comes back to the starting file, so a ring with one filled file continues at its own
// slot 0.
std::optional<FrameLocation> NextInRing(const RecordingIndex& index, FrameLocation where) {
  const int files = FilesOf(index);
  if (files == 0 || where.File < 0 || where.File >= files) return std::nullopt;
  if (where.Slot + std::uint64_t{1} < CountOf(index, where.File)) return FrameLocation{where.File, where.Slot + 1};
  for (int step = 1; step <= files; ++step) {
    const int file = (where.File + step) % files;
    if (CountOf(index, file) > 0) return FrameLocation{file, 0};
  }
  return std::nullopt;
}

// Wrapped, this is the slot just before the write position. At write position 0 it is the last
// slot of the nearest earlier file that has any: from file 0 of four, step 1 gives (0 - 1 + 4) % 4
// = 3.
std::optional<FrameLocation> NewestAdmitted(const RecordingIndex& index) {
  const int files = FilesOf(index);
  if (files == 0) return std::nullopt;
  if (!index.Wrapped()) {
    const std::int64_t total = index.FrameTotal();
    if (total < 1) return std::nullopt;
    return LocateFrame(index, static_cast<std::int32_t>(total - 1));
  }
  const int current = index.CurrentFile % files;
  const std::uint32_t p = index.WritePosition;
  if (p > 0) {
    // A write position past the file's end names no slot written there.
    if (p > CountOf(index, current)) return std::nullopt;
    return FrameLocation{current, p - 1};
  }
  for (int step = 1; step <= files; ++step) {
    const int file = (current - step + files) % files;
    if (CountOf(index, file) > 0) return FrameLocation{file, CountOf(index, file) - 1};
  }
  return std::nullopt;
}

// For a wrapped ring this is six more than FrameTotal, which leaves out the slots around the write
// position.
std::int64_t RingSlots(const RecordingIndex& index) {
  std::int64_t slots = 0;
  for (int file = 0; file < FilesOf(index); ++file) slots += CountOf(index, file);
  return slots;
}

SlotNumbering::SlotNumbering(const RecordingSet& set, OpenResult result, int pickedFile)
    : index_(set.Index()), indexed_(result == OpenIndexed), pickedFile_(result == OpenSingleFile ? pickedFile : -1) {
  if (!indexed_ && pickedFile_ < 0) return;
  // Every frame placed where the player's addressing places it, so the two
  // never disagree.
  const std::int32_t total = set.TotalFrames();
  for (std::int32_t frame = 0; frame < total; ++frame) {
    const auto where = LocateFrame(index_, frame);
    if (!where || where->Slot >= MaxSlotsPerFile) continue;
    const int file = indexed_ ? where->File : pickedFile_;
    auto& slots = frames_[static_cast<std::size_t>(file)];
    if (slots.size() <= where->Slot) slots.resize(where->Slot + std::size_t{1}, -1);
    // If two frames land on one slot, the lower number stays; -1 marks a slot without a frame.
    if (slots[where->Slot] < 0) slots[where->Slot] = frame;
  }
}

std::optional<std::int32_t> SlotNumbering::FrameAt(int file, std::uint32_t slot) const {
  if (file < 0 || file >= MaxDataFiles) return std::nullopt;
  const auto& slots = frames_[static_cast<std::size_t>(file)];
  if (slot >= slots.size() || slots[slot] < 0) return std::nullopt;
  return slots[slot];
}

// The order matters, as each test relies on the ones before it having failed. Newest is what
// remains: a counted slot of a wrapped ring that has no frame number and lies outside the guard.
SlotStanding SlotNumbering::StandingOf(int file, std::uint32_t slot) const {
  if (FrameAt(file, slot)) return SlotStanding::Numbered;
  if (!indexed_) {
    // The picked file of a single-file recording counts its own slots.
    return file == pickedFile_ && slot >= index_.SlotCount[0] ? SlotStanding::PastCount : SlotStanding::NoIndex;
  }
  if (file >= FilesOf(index_)) return SlotStanding::FileOutsideIndex;
  if (slot >= CountOf(index_, file)) return SlotStanding::PastCount;
  if (!index_.Wrapped()) return SlotStanding::PastWritePosition;
  const std::uint64_t p = index_.WritePosition;
  if (file == index_.CurrentFile && slot >= p && slot < p + GuardSlots) return SlotStanding::Guard;
  return SlotStanding::Newest;
}

// Wrapped, with three files of 10 slots, current file 1 and write position 4, slots 4 to 9 of file
// 1 rank 0 to 5, file 2 ranks 6 to 15, file 0 ranks 16 to 25, and slots 0 to 3 of file 1 come last
// with 26 to 29. Slots the index does not count rank from 30 on, after the whole ring.
std::int64_t SlotNumbering::WrittenRank(int file, std::uint32_t slot) const {
  const int files = FilesOf(index_);
  const std::int64_t ring = indexed_ ? RingSlots(index_) : 0;
  const std::int64_t outside = ring + std::int64_t{file} * MaxSlotsPerFile + slot;
  if (!indexed_ || file >= files || slot >= CountOf(index_, file)) return outside;
  if (!index_.Wrapped()) {
    std::int64_t before = 0;
    for (int i = 0; i < file; ++i) before += CountOf(index_, i);
    return before + slot;
  }
  // From the write position of the current file round the ring.
  const int current = index_.CurrentFile % files;
  const std::uint32_t p = index_.WritePosition;
  if (file == current && slot >= p) return slot - p;
  // The comparison keeps the unsigned subtraction from wrapping when the write position lies past
  // the file's count.
  std::int64_t rank = CountOf(index_, current) > p ? CountOf(index_, current) - p : 0;
  for (int step = 1; step < files; ++step) {
    const int i = (current + step) % files;
    if (i == file) return rank + slot;
    rank += CountOf(index_, i);
  }
  return rank + slot;  // the current file's slots before the write position
}

}  // namespace kesto::recording
