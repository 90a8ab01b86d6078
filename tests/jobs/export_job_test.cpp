// Export in process: its frames judged on several threads and written in
// frame order, and a verdict an activity scan already gave the same slot
// taken instead of decoding the picture again.
#include <gtest/gtest.h>

#include <memory>

#include "jobs/export_job.h"
#include "tests/support/frame_slots.h"
#include "tests/support/temp_folder.h"
#include "video/video_writer.h"
#include "writer/recording_writer.h"

namespace kesto::jobs {
namespace {

// Six frames; frame 2's picture is cut short, so it draws with the
// decoder's warning.
class ExportJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto writer = video::LoadVideoWriter(); !writer.Ok()) {
      GTEST_SKIP() << "no video writer module beside the test: " << writer.Error();
    }
    std::vector<writer::SlotSpec> slots;
    for (int n = 0; n < 6; ++n) slots.push_back(kesto::testing::SceneSlot(n));
    slots[2].Jpeg.resize(slots[2].Jpeg.size() / 4);
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), writer::SingleFileIndex(6)));
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), 0), slots));
    ASSERT_EQ(recording_.Open(folder_.Path()), recording::OpenIndexed);
  }

  ExportReport Run(int threads, std::shared_ptr<const ActivityScan> scanned = nullptr) {
    ExportRequest request;
    request.Out = out_ / ("clip" + std::to_string(++exports_) + ".mkv");
    request.Format = ContainerOf(request.Out);
    request.Threads = threads;
    request.Scanned = std::move(scanned);
    auto report = Export(recording_, request, {});
    EXPECT_TRUE(report.Ok()) << report.Error();
    return report.Ok() ? std::move(*report) : ExportReport{};
  }

  // A scan of every frame that says each one compared, frame 2 with the
  // given stamp and state.
  std::shared_ptr<const ActivityScan> ScanSaying(FrameActivity second, bool sameStamp) {
    auto scan = std::make_shared<ActivityScan>(ActivityScan{{0, 5}, ActivityTrack(0), {}, false});
    for (std::int32_t n = 0; n < 6; ++n) {
      auto when = recording_.Reader().ReadHeader(n).When;
      if (n == 2 && !sameStamp) when = *when + std::chrono::seconds(1);
      scan->Track.Add(when, n == 2 ? second : FrameActivity::Compared);
    }
    return scan;
  }

  kesto::testing::TempFolder folder_, out_;
  recording::ReadableRecording recording_;
  int exports_ = 0;
};

TEST_F(ExportJobTest, EveryFrameGoesInInOrderWhateverTheThreads) {
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    const ExportReport report = Run(threads);
    EXPECT_EQ(report.Written, 6);
    EXPECT_EQ(report.Skipped.Frames.Count(), 0);
    EXPECT_EQ(report.Incomplete.Frames.Text(), "2");
  }
}

TEST_F(ExportJobTest, AScansVerdictStandsForTheSameSlotAndAnyOtherFrameIsJudgedAgain) {
  const struct {
    const char* Name;
    FrameActivity Second;
    bool SameStamp;
    const char* Incomplete;
  } cases[] = {
      // Taken at its word: the picture is not decoded, so its warning is not heard.
      {"compared, same stamp", FrameActivity::Compared, true, ""},
      {"compared, but the slot holds another stamp now", FrameActivity::Compared, false, "2"},
      {"skipped by the scan", FrameActivity::Skipped, true, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ExportReport report = Run(2, ScanSaying(c.Second, c.SameStamp));
    EXPECT_EQ(report.Written, 6);
    EXPECT_EQ(report.Incomplete.Frames.Text(), c.Incomplete);
  }
}

}  // namespace
}  // namespace kesto::jobs
