// The jobs run in process as a window would run them: progress told after
// every frame, a stop request honoured at the next frame, and a report
// whatever happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "jobs/extract_job.h"
#include "jobs/verify_job.h"
#include "tests/recording/test_support.h"
#include "tools/writer/recording_writer.h"

namespace kesto::jobs {
namespace {

using kesto::testing::TempFolder;
using recording::FrameBound;
using writer::SlotSpec;

// Eight frames stamped a second apart, but frame 2 has a wrong magic and
// frame 5 jumps a minute ahead.
class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SlotSpec> slots(8);
    for (std::size_t n = 0; n < slots.size(); ++n) {
      slots[n].Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n >= 5 ? 1 : 0), static_cast<std::uint8_t>(n)};
      slots[n].Jpeg = {0xFF, 0xD8, static_cast<std::uint8_t>(n), 0xFF, 0xD9};
    }
    slots[2].Magic = 0;
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), writer::SingleFileIndex(8)));
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), 0), slots));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
  }

  // Progress that asks the job to stop once stopAfter frames are done.
  JobControl StoppingAfter(std::int64_t stopAfter) {
    return {[this, stopAfter](std::int64_t done, std::int64_t total) {
              reports_.emplace_back(done, total);
              if (done == stopAfter) stop_ = true;
            },
            &stop_};
  }

  TempFolder folder_;
  TempFolder out_;
  recording::ReadableRecording recording_;
  std::atomic<bool> stop_{false};
  std::vector<std::pair<std::int64_t, std::int64_t>> reports_;
};

TEST_F(JobsTest, VerifyCountsEveryFrameAndFindsTheBreak) {
  const VerifyFindings found = Verify(recording_, 10, StoppingAfter(-1));
  EXPECT_FALSE(found.Cancelled);
  EXPECT_EQ(found.Good.Text(), "0-1, 3-7");
  EXPECT_EQ(found.Bad.Text(), "2");
  ASSERT_EQ(found.NotGood.Problems.size(), 1u);
  EXPECT_EQ(found.NotGood.Problems[0].What, "not a frame slot (magic 0x0000)");
  ASSERT_EQ(found.Timeline.Breaks().size(), 1u);
  EXPECT_EQ(found.Timeline.Breaks()[0].FromFrame, 4);
  EXPECT_EQ(found.Timeline.Breaks()[0].ToFrame, 5);
  ASSERT_EQ(reports_.size(), 8u);
  EXPECT_EQ(reports_.front(), std::make_pair(std::int64_t{1}, std::int64_t{8}));
  EXPECT_EQ(reports_.back(), std::make_pair(std::int64_t{8}, std::int64_t{8}));
}

TEST_F(JobsTest, AStoppedJobEndsAtTheNextFrameWithWhatItDid) {
  const VerifyFindings verified = Verify(recording_, 10, StoppingAfter(3));
  EXPECT_TRUE(verified.Cancelled);
  EXPECT_EQ(verified.Good.Count() + verified.Bad.Count(), 3);

  stop_ = false;
  const auto extracted = Extract(recording_, {FrameBound{1}, std::nullopt, out_ / "frames"}, StoppingAfter(3));
  ASSERT_TRUE(extracted.Ok()) << extracted.Error();
  EXPECT_TRUE(extracted->Cancelled);
  EXPECT_TRUE(extracted->Stopped.Ok());
  EXPECT_EQ(extracted->Written.Text(), "1, 3");
  EXPECT_EQ(extracted->Skipped.Frames.Text(), "2");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(out_ / "frames")) {
    names.push_back(entry.path().filename());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"100401_090001_frame1.jpg", "100401_090003_frame3.jpg"}));
}

TEST_F(JobsTest, ExtractStopsAtAFileItMayNotReplace) {
  std::filesystem::create_directories(out_ / "frames");
  ASSERT_TRUE(writer::WriteFile(out_ / "frames/100401_090001_frame1.jpg", std::vector<std::uint8_t>{1}));
  const auto extracted = Extract(recording_, {std::nullopt, std::nullopt, out_ / "frames"}, {});
  ASSERT_TRUE(extracted.Ok());
  EXPECT_EQ(extracted->Stopped.Error(), out_ / "frames/100401_090001_frame1.jpg: already exists; not replaced");
  EXPECT_EQ(extracted->Written.Text(), "0");

  const auto nowhere = Extract(recording_, {FrameBound{9}, std::nullopt, out_ / "other"}, {});
  EXPECT_EQ(nowhere.Error(), folder_.Path() + ": frame 9 is outside 0 to 7");
  EXPECT_FALSE(std::filesystem::exists(out_ / "other"));
}

}  // namespace
}  // namespace kesto::jobs
