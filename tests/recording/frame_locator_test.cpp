// Frame numbers onto data files and slots, from the index alone.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <utility>

#include "recording/frame_locator.h"

namespace kesto::recording {
namespace {

// Checks how frame numbers map to a data file and a slot, on indexes built in memory with no files
// on disk. Ring fills such an index; the first test compares LocateFrame with a table of worked
// positions, and the second tries every write position and looks at the slots no frame reaches. A
// straight ring is walked from file 0. A wrapped one starts five slots past the write position,
// goes on through the following files and comes back to the start of the current file.
RecordingIndex Ring(std::uint16_t fileCount, bool wrapped, std::uint16_t currentFile,
                    std::uint32_t writePosition, std::array<std::uint32_t, 4> slotCount) {
  RecordingIndex index;
  index.FileCount = fileCount;
  // A ring counts as wrapped when all its files are filled; 0 stands for one still on its first
  // pass.
  index.FilledCount = wrapped ? fileCount : 0;
  index.CurrentFile = currentFile;
  index.WritePosition = writePosition;
  index.SlotCount = slotCount;
  return index;
}

using Where = std::optional<FrameLocation>;
constexpr Where Nowhere = std::nullopt;
constexpr Where At(int file, std::uint32_t slot) { return FrameLocation{file, slot}; }

TEST(LocateFrame, FramesOfKnownRings) {
  // The files hold 10, 20 and 5 slots, 35 frames in all: frame 31 is 30 slots past the first two
  // files, plus 1, so slot 1 of file 2.
  const RecordingIndex straight = Ring(3, false, 2, 5, {10, 20, 5, 0});
  // The walk starts at 40 + 5 = slot 45, so 55 frames come from the tail of file 1 and frame 55
  // opens file 2. The total is 400 - 6 = 394, which makes 393 the newest frame shown, though
  // LocateFrame itself answers up to 454.
  const RecordingIndex wrapped = Ring(4, true, 1, 40, {100, 100, 100, 100});
  const RecordingIndex nearEnd = Ring(4, true, 1, 95, {100, 100, 100, 100});
  const RecordingIndex justBeforeEnd = Ring(4, true, 1, 94, {100, 100, 100, 100});
  const RecordingIndex atStart = Ring(4, true, 2, 0, {100, 100, 100, 100});
  const RecordingIndex lastFile = Ring(4, true, 3, 10, {100, 100, 100, 100});
  // The counts of 7 belong to files beyond FileCount and must not enter the walk.
  const RecordingIndex twoFiles = Ring(2, true, 0, 98, {100, 100, 7, 7});
  // Fewer slots in the current file than guard slots: the walk starts at
  // the next file instead of far beyond the end of this one.
  const RecordingIndex tinyCurrent = Ring(3, true, 1, 1, {10, 3, 10, 0});
  // The slot counts are filled in on purpose: with a FileCount of 0 they must not yield a frame.
  const RecordingIndex noFiles = Ring(0, true, 0, 0, {10, 10, 10, 10});
  const struct {
    const char* Name;
    const RecordingIndex& Index;
    std::int32_t Frame;
    Where Expected;
  } cases[] = {
      {"straight, first", straight, 0, At(0, 0)},
      {"straight, second file", straight, 10, At(1, 0)},
      {"straight, third file", straight, 31, At(2, 1)},
      {"straight, last slot", straight, 34, At(2, 4)},
      {"straight, past all files", straight, 35, Nowhere},
      {"straight, negative", straight, -1, Nowhere},
      {"wrapped, oldest", wrapped, 0, At(1, 45)},
      {"wrapped, end of current file", wrapped, 54, At(1, 99)},
      {"wrapped, next file", wrapped, 55, At(2, 0)},
      {"wrapped, file 0 after file 3", wrapped, 255, At(0, 0)},
      {"wrapped, current file again", wrapped, 355, At(1, 0)},
      {"wrapped, newest shown", wrapped, 393, At(1, 38)},
      {"wrapped, walk ends", wrapped, 455, Nowhere},
      {"wrapped, negative", wrapped, -1, Nowhere},
      {"write position 95 of 100: tail 0", nearEnd, 0, At(2, 0)},
      {"write position 95 of 100: back in file 1", nearEnd, 300, At(1, 0)},
      {"write position 94 of 100: one slot left", justBeforeEnd, 0, At(1, 99)},
      {"write position 94 of 100: then file 2", justBeforeEnd, 1, At(2, 0)},
      {"write position 0", atStart, 0, At(2, 5)},
      {"write position 0, newest shown", atStart, 393, At(1, 98)},
      {"current file 3, to file 3's end", lastFile, 84, At(3, 99)},
      {"current file 3, then file 0", lastFile, 85, At(0, 0)},
      {"two files, oldest", twoFiles, 0, At(1, 0)},
      {"two files, last frame of the total", twoFiles, 193, At(0, 93)},
      {"tiny current file, oldest", tinyCurrent, 0, At(2, 0)},
      {"tiny current file, file 0", tinyCurrent, 10, At(0, 0)},
      {"tiny current file, own slots last", tinyCurrent, 20, At(1, 0)},
      {"no files", noFiles, 0, Nowhere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(LocateFrame(c.Index, c.Frame), c.Expected);
  }
}

// Which slots a wrapped ring never shows, as the recorder's write position
// moves through the current file.
TEST(LocateFrame, WrappedRingsLeaveOutTheSixSlotsAroundTheWritePosition) {
  // Unequal lengths expose a count taken from the wrong file; they add up to 38.
  const std::array<std::uint32_t, 4> counts = {9, 12, 7, 10};
  for (std::uint16_t current = 0; current < 4; ++current) {
    const std::uint32_t length = counts[current];
    const int before = (current + 3) % 4;
    // The position may equal the length, which is just past the last slot.
    for (std::uint32_t p = 0; p <= length; ++p) {
      SCOPED_TRACE("current file " + std::to_string(current) + ", write position " + std::to_string(p));
      const RecordingIndex index = Ring(4, true, current, p, counts);
      // Starts with every slot of the ring; each located frame strikes out its own, and what
      // remains was never shown.
      std::set<std::pair<int, std::uint32_t>> hidden;
      for (int f = 0; f < 4; ++f) {
        for (std::uint32_t s = 0; s < counts[static_cast<std::size_t>(f)]; ++s) hidden.insert({f, s});
      }
      const std::int64_t total = index.FrameTotal();
      ASSERT_EQ(total, 38 - 6);
      for (std::int32_t frame = 0; frame < total; ++frame) {
        const auto where = LocateFrame(index, frame);
        ASSERT_TRUE(where) << frame;
        // erase returns 0 when the slot was struck out before or does not exist in the ring.
        EXPECT_EQ(hidden.erase({where->File, where->Slot}), 1u) << "frame " << frame << " repeats a slot";
      }
      std::set<std::pair<int, std::uint32_t>> expected;
      // The walk starts at slot 5, which skips five; the sixth hidden slot is the last one of the
      // file before, where the newest frames end.
      if (p == 0) {
        for (std::uint32_t s = 0; s < 5; ++s) expected.insert({current, s});
        expected.insert({before, counts[static_cast<std::size_t>(before)] - 1});
      } else if (p + 5 <= length) {
        for (std::uint32_t s = p - 1; s <= p + 4; ++s) expected.insert({current, s});
      } else {
        // No tail is left, so the walk starts in the next file and the six frames cut from the
        // total are the current file's last slots: with length 9, slots 3 to 8.
        for (std::uint32_t s = length - 6; s < length; ++s) expected.insert({current, s});
      }
      EXPECT_EQ(hidden, expected);
    }
  }
}

}  // namespace
}  // namespace kesto::recording
