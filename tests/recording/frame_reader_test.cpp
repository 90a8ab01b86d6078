// The one frame reader: its verdict on every kind of slot, where it says a
// frame lies, and the frame bounds resolved through it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "recording/stamp_index.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"

namespace kesto::recording {
namespace {

using kesto::testing::TempFolder;
using writer::SlotSpec;

// One data file, spelled in capitals, of six slots stamped a second apart
// (09:00:00 ...); the index offers a seventh frame that no slot holds.
class FrameReaderTest : public ::testing::Test {
 protected:
  // Slot 0 stays good and each other slot is changed in one way, so a verdict can be traced to a
  // single cause. A failed ASSERT in here keeps the test body from running.
  void SetUp() override {
    for (int n = 0; n < 6; ++n) {
      SlotSpec slot;
      slot.Stamp = {10, 4, 1, 9, 0, static_cast<std::uint8_t>(n)};
      slot.Jpeg = {0xFF, 0xD8, static_cast<std::uint8_t>(n), 0xFF, 0xD9};
      slots_.push_back(slot);
    }
    slots_[1].Magic = 0x1234;
    slots_[2].JpegLength = 65536;
    slots_[3].Jpeg.clear();
    // This spoils only the date; the picture can still be read.
    slots_[4].Stamp.Month = 13;
    slots_[5].JpegLength = 65535;  // runs past the end of the file
    writer::IndexSpec index = writer::SingleFileIndex(7);
    // The index still counts seven frames, so frame 6 is within the total but finds no slot.
    index.SlotCount[0] = 6;
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), index));
    ASSERT_TRUE(writer::WriteDataFile(folder_ / "RECORD_0.TAG", slots_));
    ASSERT_EQ(recording_.Open(folder_.Path()), OpenIndexed);
  }

  // Members are destroyed in reverse order, so the recording goes before the folder its files lie
  // in.
  TempFolder folder_;
  std::vector<SlotSpec> slots_;
  ReadableRecording recording_;
};

// State, header and stamp are judged separately: frames 3 and 5 have a valid header and a real
// stamp but no usable picture, while frame 4 is good without a real stamp.
TEST_F(FrameReaderTest, JudgesEachSlotAsThePlayerDoes) {
  const struct {
    std::int32_t Frame;
    FrameState State;
    bool HeaderValid;
    bool RealStamp;
    const char* Problem;
  } cases[] = {
      {0, FrameState::Good, true, true, ""},
      {1, FrameState::Bad, false, false, "not a frame slot (magic 0x1234)"},
      {2, FrameState::Bad, false, false, "JPEG length 65536 is too long for a frame"},
      {3, FrameState::Bad, true, true, "holds no JPEG data"},
      {4, FrameState::Good, true, false, ""},
      {5, FrameState::Unreadable, true, true, "cannot read its 65535 JPEG bytes"},
      {6, FrameState::Unreadable, false, false, "frame 6 lies in no data file"},
  };
  FrameReader& reader = recording_.Reader();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Frame);
    const FrameRead read = reader.ReadFrame(c.Frame);
    EXPECT_EQ(read.State, c.State);
    EXPECT_EQ(read.HeaderValid, c.HeaderValid);
    EXPECT_EQ(read.When.has_value(), c.RealStamp);
    EXPECT_EQ(read.Problem, c.Problem);
    if (c.State == FrameState::Good) {
      const std::vector<std::uint8_t> jpeg(read.Jpeg.begin(), read.Jpeg.end());
      EXPECT_EQ(jpeg, slots_[static_cast<std::size_t>(c.Frame)].Jpeg);
    }
  }
  // The zero-length slot still has its (empty) bytes for whoever asks.
  const auto empty = reader.ReadJpeg(reader.ReadHeader(3));
  ASSERT_TRUE(empty.Ok());
  EXPECT_TRUE(empty->empty());
  // A header that failed its check gives an error here, unlike the empty picture, which is a
  // success with no bytes.
  EXPECT_FALSE(reader.ReadJpeg(reader.ReadHeader(1)).Ok());
}

TEST_F(FrameReaderTest, NamesTheFileAsFoundOrThePickedPath) {
  FrameReader& reader = recording_.Reader();
  // Slot 2 fails its header check, yet its place can still be named.
  EXPECT_EQ(reader.Where(reader.ReadHeader(2)), folder_ / "RECORD_0.TAG: slot 2");
  EXPECT_EQ(reader.Where(reader.ReadHeader(6)), folder_.Path() + ": frame 6");
  // The one read is that of frame 2, so neither opening the recording nor Where adds to the count.
  EXPECT_EQ(reader.HeaderReads(), 1);  // frame 6 lies nowhere: nothing read

  ReadableRecording alone;
  ASSERT_EQ(alone.Open(folder_ / "RECORD_0.TAG"), OpenIndexed);  // the folder's index still rules
  std::filesystem::remove(folder_ / "index.cfg");
  // The same object is opened again: with the index gone, the same path is now read as a file on
  // its own.
  ASSERT_EQ(alone.Open(folder_ / "RECORD_0.TAG"), OpenSingleFile);
  EXPECT_EQ(alone.Reader().Where(alone.Reader().ReadHeader(0)), folder_ / "RECORD_0.TAG: slot 0");
}

TEST_F(FrameReaderTest, BoundsByNumberAndByTime) {
  using namespace std::chrono;
  // Takes one digit only, 0 to 9, because the text already supplies the leading zero.
  const auto at = [](int second) { return *ParseTimeText("2010-04-01 09:00:0" + std::to_string(second)); };
  const std::optional<FrameBound> none;
  // Last is inclusive, so seven frames run from 0 to 6. An end time of second 3 stops before frame
  // 5, the next frame with a later real stamp, and so takes in the unstamped frame 4. In rows with
  // an error, First and Last are not compared.
  const struct {
    const char* What;
    std::optional<FrameBound> From, To;
    std::int32_t First, Last;
    const char* Error;
  } cases[] = {
      {"whole recording", none, none, 0, 6, ""},
      {"numbers", FrameBound{2}, FrameBound{4}, 2, 4, ""},
      {"number past the end", none, FrameBound{7}, 0, 0, "frame 7 is outside 0 to 6"},
      // Frames 1, 2 (bad) and 4 (impossible date) have no usable stamp.
      {"time starts at the next real stamp", FrameBound{at(1)}, none, 3, 6, ""},
      {"time ends before the first stamp after it", none, FrameBound{at(3)}, 0, 4, ""},
      {"end before every stamp", none, FrameBound{at(0) - seconds(1)}, 0, 0, "no frames from 0 to -1"},
      {"start after every stamp", FrameBound{at(6)}, none, 0, 0, "no frame is stamped at or after 2010-04-01 09:00:06"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const auto span = ResolveFrameBounds(recording_.Reader(), recording_.TotalFrames(), c.From, c.To);
    EXPECT_EQ(span.Error(), c.Error);
    if (span.Ok()) {
      EXPECT_EQ(span->First, c.First);
      EXPECT_EQ(span->Last, c.Last);
    }
  }
  // An empty recording gets its own message even when no bounds are given.
  EXPECT_EQ(ResolveFrameBounds(recording_.Reader(), 0, none, none).Error(), "the recording has no frames");
}

// The index answers what the walk over the same stamps answers, on random
// timelines that go back, jump and lose stamps.
TEST(StampIndexTest, AnswersAsTheWalkDoes) {
  // The fixed seed gives the same timelines on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    // From 0 to 59 frames, so empty recordings are tried too.
    const int frames = static_cast<int>(random() % 60);
    std::vector<std::optional<StampTime>> stamps;
    StampIndex index;
    for (int frame = 0; frame < frames; ++frame) {
      std::optional<StampTime> when;
      // About one frame in five gets no stamp; the others fall anywhere within 100 seconds, so
      // repeats and steps backwards are common.
      if (random() % 5 != 0) when = StampTime(std::chrono::seconds(1'000'000'000 + random() % 100));
      stamps.push_back(when);
      index.Add(when);
    }
    const StampReader stampOf = [&](std::int32_t frame) { return stamps[static_cast<std::size_t>(frame)]; };
    ASSERT_EQ(index.Size(), frames);
    // Stamps lie at offsets 0 to 99, so -1 asks before every possible stamp and 100 after all of
    // them, where no frame may be found.
    for (int at = -1; at <= 100; ++at) {
      const StampTime moment(std::chrono::seconds(1'000'000'000 + at));
      EXPECT_EQ(index.FirstAtOrAfter(moment), FindByWalk(frames, moment, stampOf).Frame) << round << " " << at;
    }
    // Both sides must also agree when there is no stamp at all, as in an empty round.
    const StampEnds ends = index.Ends(), walked = FindStampEnds(frames, stampOf);
    EXPECT_EQ(ends.First, walked.First);
    EXPECT_EQ(ends.Last, walked.Last);
  }
}

}  // namespace
}  // namespace kesto::recording
