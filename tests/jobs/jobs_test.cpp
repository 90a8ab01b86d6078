// The jobs run in process as a window would run them: progress told after
// every frame, a stop request honoured at the next frame, and a report
// whatever happened.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "jobs/extract_job.h"
#include "jobs/frame_verdict.h"
#include "jobs/verify_job.h"
#include "recording/jpeg_header.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::jobs {
namespace {

using kesto::testing::TempFolder;
using recording::FrameBound;
using writer::SlotSpec;

// The slots alone: what the stop and the break need, without decoding.
const VerifyRequest SlotsOnly{10, FrameCheck::Slot, 0};

// Eight frames stamped a second apart, but frame 2 has a wrong magic and
// frame 5 jumps a minute ahead.
class JobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<SlotSpec> slots(8);
    for (std::size_t n = 0; n < slots.size(); ++n) {
      slots[n].Stamp = {10, 4, 1, 9, static_cast<std::uint8_t>(n >= 5 ? 1 : 0), static_cast<std::uint8_t>(n)};
      // Small real pictures: extract writes only what the window would show.
      slots[n].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, static_cast<std::int64_t>(n)));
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
  const VerifyFindings found = Verify(recording_, SlotsOnly, StoppingAfter(-1));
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
  const VerifyFindings verified = Verify(recording_, SlotsOnly, StoppingAfter(3));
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
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"100401_090001_frame1.jpg", "100401_090003_frame3.jpg"}));
}

TEST_F(JobsTest, ExtractSkipsAFileItMayNotReplaceAndGoesOn) {
  std::filesystem::create_directories(out_ / "frames");
  const std::string taken = out_ / "frames/100401_090001_frame1.jpg";
  ASSERT_TRUE(writer::WriteFile(taken, std::vector<std::uint8_t>{1}));
  const auto extracted = Extract(recording_, {std::nullopt, std::nullopt, out_ / "frames"}, {});
  ASSERT_TRUE(extracted.Ok());
  EXPECT_TRUE(extracted->Stopped.Ok()) << extracted->Stopped.Error();
  EXPECT_EQ(extracted->Written.Text(), "0, 3-7");
  EXPECT_EQ(extracted->Skipped.Frames.Text(), "1-2");
  EXPECT_EQ(extracted->NotReplaced, 1);
  ASSERT_EQ(extracted->Skipped.Problems.size(), 2u);
  EXPECT_EQ(extracted->Skipped.Problems[0].Where, taken);
  EXPECT_EQ(extracted->Skipped.Problems[0].What, "already exists; not replaced");
  EXPECT_EQ(kesto::testing::ReadWholeFile(taken), std::vector<std::uint8_t>{1});

  const auto nowhere = Extract(recording_, {FrameBound{9}, std::nullopt, out_ / "other"}, {});
  EXPECT_EQ(nowhere.Error(), folder_.Path() + ": frame 9 is outside 0 to 7");
  EXPECT_FALSE(std::filesystem::exists(out_ / "other"));
}

TEST_F(JobsTest, ExtractIntoANewFolderNamesItAfterTheFirstStampAndTheStretch) {
  std::filesystem::create_directories(out_ / "chosen");
  const struct {
    std::int64_t from, to;
    std::string folder;
  } cases[] = {
      {1, 4, "100401_090001_frame1-4"},
      {1, 4, "100401_090001_frame1-4_2"},  // taken by the one before
      {2, 3, "100401_090003_frame2-3"},    // frame 2 has no stamp
      {2, 2, "frame2-2"},                  // no frame has one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    ExtractRequest request{FrameBound{c.from}, FrameBound{c.to}, out_ / "chosen"};
    request.InNewFolder = true;
    const auto extracted = Extract(recording_, request, {});
    ASSERT_TRUE(extracted.Ok()) << extracted.Error();
    EXPECT_EQ(extracted->Folder, out_ / ("chosen/" + c.folder));
    EXPECT_TRUE(std::filesystem::is_directory(extracted->Folder));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_ / "chosen/100401_090001_frame1-4"),
                          std::filesystem::directory_iterator()),
            3);
  // A place that takes no folder says so, naming it.
  ASSERT_TRUE(writer::WriteFile(out_ / "file", std::vector<std::uint8_t>{1}));
  ExtractRequest blocked{FrameBound{1}, FrameBound{1}, out_ / "file"};
  blocked.InNewFolder = true;
  EXPECT_EQ(Extract(recording_, blocked, {}).Error().rfind(out_ / "file" + ": ", 0), 0u);
}

// Everything verify finds, as one text, to compare runs.
std::string Findings(const VerifyFindings& found) {
  std::string text = found.Good.Text() + "|" + found.Bad.Text() + "|" + found.Unreadable.Text() + "|" +
                     found.Impossible.Text() + "|" + std::to_string(found.Timeline.BreakCount());
  for (const FrameProblem& p : found.NotGood.Problems) {
    text += "|" + std::to_string(p.Frame) + " " + p.Where + " " + p.What;
  }
  return text;
}

// Pictures the window cannot show, among 150 it can: a frame header turned
// into SOF6 (lossless, which the decoder refuses) at 40, a 12-bit picture
// cut short at 77, and a slot with a wrong magic at 100. Spread over many
// chunks, so threads finish out of order.
TEST(VerifyPictures, GoodMeansTheWindowDrawsItWhateverTheThreadCount) {
  TempFolder folder;
  std::vector<SlotSpec> slots(150);
  for (std::size_t n = 0; n < slots.size(); ++n) {
    slots[n].Stamp = {24, 12, 31, 23, static_cast<std::uint8_t>(n / 60), static_cast<std::uint8_t>(n % 60)};
    slots[n].Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, static_cast<std::int64_t>(n)));
  }
  const auto frameHeader = [&](std::size_t n) {
    return *recording::FindJpegSegment(slots[n].Jpeg, recording::IsFrameHeaderMarker);
  };
  slots[40].Jpeg[frameHeader(40) + 1] = 0xC6;
  slots[77].Jpeg[frameHeader(77) + 4] = 12;  // the sample precision
  slots[77].Jpeg.resize(slots[77].Jpeg.size() / 2);
  slots[100].Magic = 0;
  ASSERT_TRUE(writer::WriteIndex(folder.Path(), writer::SingleFileIndex(150)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder.Path(), 0), slots));

  recording::ReadableRecording recording;
  ASSERT_EQ(recording.Open(folder.Path()), recording::OpenIndexed);
  const VerifyFindings one = Verify(recording, {10, FrameCheck::Picture, 1}, {});
  EXPECT_EQ(one.Good.Text(), "0-39, 41-76, 78-99, 101-149");
  EXPECT_EQ(one.Bad.Text(), "40, 77, 100");
  ASSERT_EQ(one.NotGood.Problems.size(), 3u);
  EXPECT_NE(one.NotGood.Problems[0].What.find("its picture cannot be"), std::string::npos)
      << one.NotGood.Problems[0].What;
  EXPECT_NE(one.NotGood.Problems[1].What.find("its picture cannot be"), std::string::npos)
      << one.NotGood.Problems[1].What;
  for (const int threads : {2, 3, 8}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(Findings(Verify(recording, {10, FrameCheck::Picture, threads}, {})), Findings(one));
  }

  // Checked as slots only, both pictures pass.
  const VerifyFindings slotsOnly = Verify(recording, {10, FrameCheck::Slot, 2}, {});
  EXPECT_EQ(slotsOnly.Bad.Text(), "100");
}

// A recording that is bad at every other frame and jumps in time at each:
// the findings keep ranges and counts, and list only the first problems
// and breaks.
TEST(VerifyPictures, ListsAreCappedAndCountsAreWhole) {
  TempFolder folder;
  const std::size_t count = 2 * SkippedFrames::ListedProblems + 10;
  std::vector<SlotSpec> slots(count);
  for (std::size_t n = 0; n < count; ++n) {
    slots[n].Stamp = {24, 12, static_cast<std::uint8_t>(n / 2 % 2 ? 1 : 2), 0, 0, 0};  // back and forth a day
    slots[n].Jpeg = {0xFF, 0xD8, 0xFF, 0xD9};
    if (n % 2 == 1) slots[n].Magic = 0;
  }
  ASSERT_TRUE(writer::WriteIndex(folder.Path(), writer::SingleFileIndex(static_cast<std::uint32_t>(count))));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder.Path(), 0), slots));
  recording::ReadableRecording recording;
  ASSERT_EQ(recording.Open(folder.Path()), recording::OpenIndexed);
  const VerifyFindings found = Verify(recording, SlotsOnly, {});
  EXPECT_EQ(found.Bad.Count(), static_cast<std::int64_t>(count / 2));
  EXPECT_EQ(found.NotGood.Problems.size(), SkippedFrames::ListedProblems);
  EXPECT_EQ(found.NotGood.Unlisted(), static_cast<std::int64_t>(count / 2 - SkippedFrames::ListedProblems));
  EXPECT_EQ(found.Timeline.Breaks().size(), recording::Timeline::ListedBreaks);
  EXPECT_EQ(found.Timeline.BreakCount(), static_cast<std::int64_t>(count / 2 - 1));
}

// The verdict on pictures the window cannot show in reasonable time or at
// all, and on one it shows though the decoder warned.
TEST(PictureVerdicts, NameWhatIsWrongWithThePicture) {
  const auto scene = kesto::testing::SceneJpeg(352, 288, {writer::JpegKind::Baseline420, 75});
  auto cut = scene;
  cut.resize(cut.size() / 4);
  auto unknownMarker = scene;
  unknownMarker.end()[-1] = 0x02;
  const auto costly = kesto::testing::WithEmptyScans(
      kesto::testing::SceneJpeg(4096, 4096, {writer::JpegKind::GrayscaleProgressive, 75}), 20);
  const struct {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    recording::FrameState state;
    const char* problem;
  } cases[] = {
      {"whole", scene, recording::FrameState::Good, ""},
      {"cut to a quarter", cut, recording::FrameState::Incomplete, "its picture is incomplete: Premature end of JPEG file"},
      {"unknown marker", unknownMarker, recording::FrameState::Bad, "its picture cannot be drawn: Unsupported marker type"},
      {"4096 x 4096 in 21 scans", costly, recording::FrameState::Bad, "its picture is too costly to draw"},
      {"no JPEG", {'G', 'I', 'F'}, recording::FrameState::Bad, "its picture cannot be loaded: no usable JPEG header"},
  };
  PictureCheck check;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PictureVerdict verdict = check.Judge(c.jpeg);
    EXPECT_EQ(verdict.State, c.state);
    EXPECT_EQ(verdict.Problem, c.problem);
  }
}

}  // namespace
}  // namespace kesto::jobs
