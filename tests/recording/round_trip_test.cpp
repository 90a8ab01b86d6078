// Recordings written slot by slot with the age of each slot in its stamp:
// every frame the player offers must be read back from the slot that holds
// it, oldest first, one slot after the other in the recorder's order.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"

namespace kesto::recording {
namespace {

using testing::ReadWholeFile;
using testing::TempFolder;

struct Ring {
  std::vector<std::uint32_t> Counts;  // one per data file
  bool Wrapped = true;
  std::uint16_t Current = 0;
  std::uint32_t Position = 0;
};

// Slots written before (file, slot), counting from the oldest: the slot at
// the write position for a wrapped ring, slot 0 of file 0 for one that has
// not wrapped.
std::int64_t Age(const Ring& ring, int file, std::uint32_t slot) {
  const int files = static_cast<int>(ring.Counts.size());
  if (!ring.Wrapped) {
    return std::accumulate(ring.Counts.begin(), ring.Counts.begin() + file, std::int64_t{0}) + slot;
  }
  std::int64_t age = 0;
  int f = ring.Current;
  std::uint32_t s = ring.Position;
  for (;;) {  // walk the ring in writing order from the oldest slot
    if (s >= ring.Counts[static_cast<std::size_t>(f)]) {
      f = (f + 1) % files;
      s = 0;
      continue;
    }
    if (f == file && s == slot) return age;
    ++age;
    ++s;
  }
}

// The payload names its own place, so a read from the wrong slot shows.
std::vector<std::uint8_t> Payload(int file, std::uint32_t slot) {
  return {'F', static_cast<std::uint8_t>('0' + file), 'S', static_cast<std::uint8_t>(slot),
          static_cast<std::uint8_t>(slot >> 8)};
}

void WriteRing(const std::string& folder, const Ring& ring) {
  writer::IndexSpec index;
  index.FileCount = static_cast<std::uint16_t>(ring.Counts.size());
  index.FilledCount = ring.Wrapped ? index.FileCount : 0;
  index.CurrentFile = ring.Current;
  index.WritePosition = ring.Position;
  for (std::size_t i = 0; i < ring.Counts.size(); ++i) index.SlotCount[i] = ring.Counts[i];
  ASSERT_TRUE(writer::WriteIndex(folder, index));
  for (int file = 0; file < index.FileCount; ++file) {
    const bool written = writer::WriteDataFile(
        writer::DataFilePath(folder, file), ring.Counts[static_cast<std::size_t>(file)], [&](std::uint32_t slot) {
          const std::int64_t age = Age(ring, file, slot);
          writer::SlotSpec content;
          content.Stamp.Year = static_cast<std::uint8_t>(age);
          content.Stamp.Month = static_cast<std::uint8_t>(age >> 8);
          content.Jpeg = Payload(file, slot);
          return content;
        });
    ASSERT_TRUE(written);
  }
}

// Checks every frame of the ring; the age of frame 0 is firstAge.
void CheckEveryFrame(const Ring& ring, std::int64_t firstAge, std::int64_t expectedTotal) {
  TempFolder folder;
  WriteRing(folder.Path(), ring);
  RecordingSet set;
  ASSERT_EQ(set.Open(folder.Path()), OpenIndexed);
  ASSERT_EQ(set.TotalFrames(), expectedTotal);
  FrameBuffer buffer{};
  const std::string temp = folder / "tmp.jpg";
  os::RewrittenFile tempPicture(temp);
  for (std::int32_t frame = 0; frame < set.TotalFrames(); ++frame) {
    const auto where = LocateFrame(set.Index(), frame);
    ASSERT_TRUE(where) << "frame " << frame;
    const SlotRead read = ReadSlotHeader(set.DataFile(where->File), where->Slot, buffer);
    ASSERT_EQ(read.Status, SlotStatus::Valid) << "frame " << frame;
    const std::int64_t age = read.Header.Year | (read.Header.Month << 8);
    EXPECT_EQ(age, firstAge + frame) << "frame " << frame;
    ASSERT_EQ(ExtractPicture(set.DataFile(where->File), where->Slot, read.Header, tempPicture, buffer), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(temp), Payload(where->File, where->Slot)) << "frame " << frame;
  }
}

TEST(RoundTrip, EveryFrameOfWrappedRingsAtEveryWritePosition) {
  const std::vector<std::vector<std::uint32_t>> shapes = {
      {12}, {8, 6}, {6, 9, 7}, {7, 6, 8, 10}, {9, 3, 8}, {2, 9, 7, 6},
  };
  for (const auto& counts : shapes) {
    const std::int64_t slots = std::accumulate(counts.begin(), counts.end(), std::int64_t{0});
    for (std::uint16_t current = 0; current < counts.size(); ++current) {
      const std::uint32_t length = counts[current];
      for (std::uint32_t p = 0; p <= length; ++p) {
        SCOPED_TRACE(::testing::Message() << counts.size() << " files, current " << current << ", position " << p
                                          << " of " << length);
        // The guard slots after the write position are skipped; when the
        // current file has no slot beyond them, its rest is.
        const std::int64_t firstAge = p + GuardSlots < length ? GuardSlots : length - p;
        CheckEveryFrame({counts, true, current, p}, firstAge, slots - 6);
      }
    }
  }
}

TEST(RoundTrip, EveryFrameOfRingsThatHaveNotWrapped) {
  const std::vector<std::uint32_t> counts = {4, 7, 5, 6};
  for (std::uint16_t current = 0; current < 4; ++current) {
    for (std::uint32_t p = 0; p <= counts[current]; ++p) {
      SCOPED_TRACE(::testing::Message() << "current " << current << ", position " << p);
      const std::int64_t total =
          std::accumulate(counts.begin(), counts.begin() + current, std::int64_t{0}) + p;
      CheckEveryFrame({counts, false, current, p}, 0, total);
    }
  }
}

}  // namespace
}  // namespace kesto::recording
