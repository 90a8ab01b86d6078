// The stamp index built once and shared, its stamps handed on as they are
// read, and going to a time by halving with few header reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "jobs/stamp_index_job.h"
#include "tests/support/frame_slots.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::jobs {
namespace {

using namespace std::chrono;

// Checks the stamp index work along two paths. The fixture encodes one picture, writes an index
// and a single data file into a temporary folder and opens it as a recording, which the tests then
// search by halving or read whole in chunks. The last test needs no recording: it passes a ready
// index from one thread to another through a StampIndexBuild. Times searched for are built here as
// seconds after 09:00, the same scale the frames are stamped on.
recording::StampTime At(int seconds) { return sys_days(year(2010) / 4 / 1) + hours(9) + std::chrono::seconds(seconds); }

// A recording of one small picture in every slot, frame n stamped
// secondOf(n) after 09:00.
class StampIndexJobTest : public ::testing::Test {
 protected:
  // Must return void, since the ASSERT macros leave a function through a bare return.
  template <typename SecondOf>
  void Write(int frames, SecondOf secondOf) {
    const auto jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
    std::vector<writer::SlotSpec> slots(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n) {
      slots[static_cast<std::size_t>(n)].Stamp = kesto::testing::StampAtSecond(secondOf(n));
      slots[static_cast<std::size_t>(n)].Jpeg = jpeg;
    }
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), writer::SingleFileIndex(static_cast<std::uint32_t>(frames))));
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), 0), slots));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
  }

  // Declared before recording_, so it is destroyed after it and the folder outlives the open
  // recording.
  kesto::testing::TempFolder folder_;
  recording::ReadableRecording recording_;
};

TEST_F(StampIndexJobTest, HalvingFindsTheFrameOfATimeReadingAFewHeaders) {
  Write(600, [](int n) { return 2 * n; });
  // Frames are stamped 0, 2, ... 1198, so second 1 falls between two frames and gives the later
  // one, frame 1, and 599 gives frame 300, stamped 600. Second 1199 lies past the last stamp and
  // gives no frame.
  const struct {
    int seconds;
    std::optional<std::int32_t> frame;
  } cases[] = {{0, 0}, {1, 1}, {2, 1}, {599, 300}, {1198, 599}, {1199, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    // The count runs on over the cases, so each is judged by its difference.
    const std::int64_t before = recording_.Reader().HeaderReads();
    const auto found = HalveToTime(recording_, At(c.seconds), {});
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->FellBack);
    EXPECT_EQ(found->Frame, c.frame);
    // log2 of 600 and a little: far from the 600 an index reads.
    EXPECT_LE(recording_.Reader().HeaderReads() - before, 12);
  }

  // Stopped: no answer at all.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(HalveToTime(recording_, At(10), {nullptr, &stop}));
}

TEST_F(StampIndexJobTest, HalvingOverStampsThatDoNotRiseSaysSoAndGivesNoFrame) {
  // Stamps fall from 1000 to 937; 990 is frame 10's own stamp, yet no frame may be given.
  Write(64, [](int n) { return 1000 - n; });
  const auto found = HalveToTime(recording_, At(990), {});
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->FellBack);
  EXPECT_FALSE(found->Frame);
}

TEST_F(StampIndexJobTest, TheStampsAreHandedOnInChunksBeforeTheIndexIsDone) {
  Write(600, [](int n) { return n; });
  std::int64_t readSoFar = 0;
  std::vector<std::pair<std::int32_t, std::int64_t>> chunks;  // first frame, frames read when it came
  std::vector<std::optional<recording::StampTime>> handed;
  const JobControl control{[&readSoFar](std::int64_t done, std::int64_t) { readSoFar = done; }, nullptr};
  const auto index = BuildStampIndex(
      recording_, control,
      [&](StampChunk chunk) {
        chunks.emplace_back(chunk.First, readSoFar);
        handed.insert(handed.end(), chunk.Stamps.begin(), chunk.Stamps.end());
      },
      256);
  ASSERT_TRUE(index);
  using Chunks = std::vector<std::pair<std::int32_t, std::int64_t>>;
  // 600 frames split as 256, 256 and 88. The second numbers show that progress is reported before
  // each chunk is handed on.
  EXPECT_EQ(chunks, (Chunks{{0, 256}, {256, 512}, {512, 600}}));
  ASSERT_EQ(handed.size(), 600u);
  for (std::int32_t frame = 0; frame < 600; ++frame) EXPECT_EQ(handed[static_cast<std::size_t>(frame)], index->StampOf(frame));
}

TEST(StampIndexBuildTest, AWaiterGetsTheIndexOnceBuiltOrNothingWhenCancelledOrStopped) {
  StampIndexBuild build;
  auto made = std::make_shared<recording::StampIndex>();
  made->Add(At(5));
  std::thread builder([&] {
    // Gives Wait time to begin before Finish is called.
    std::this_thread::sleep_for(milliseconds(50));
    build.Report(1, 1);
    build.Finish(made);
  });
  EXPECT_EQ(build.Wait({}), made);
  builder.join();
  EXPECT_TRUE(build.Finished());

  StampIndexBuild unfinished;
  std::atomic<bool> cancel{true};
  // Giving up ends only this wait; the build itself stays unfinished.
  EXPECT_EQ(unfinished.Wait({nullptr, &cancel}), nullptr);
  EXPECT_FALSE(unfinished.Finished());
  unfinished.Finish(nullptr);  // stopped: waiters get nothing, at once
  EXPECT_EQ(unfinished.Wait({}), nullptr);
}

}  // namespace
}  // namespace kesto::jobs
