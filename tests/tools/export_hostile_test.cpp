// export run as a user would run it on recordings built to hurt it: first
// frames too large, too small or missing, frames of another size, a second
// holding more frames than a millisecond has ticks, and stamps that swing
// across the whole range a stamp can name, read back with ffprobe.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "recording/timeline.h"
#include "tests/support/file_contents.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/tools/tag_runner.h"
#include "tests/tools/video_probe.h"
#include "writer/test_picture.h"

namespace kesto::tag {
namespace {

using namespace std::chrono;
using kesto::testing::ShellOutput;
using testing::Member;
using testing::Outcome;
using testing::PacketTimes;
using testing::Probe;
using testing::Quoted;
using testing::RunTag;
using testing::StampAt;
using testing::TempFolder;
using writer::SlotSpec;

const sys_seconds Base = sys_days{2025y / 3 / 1} + 8h;

SlotSpec Frame(int second, std::vector<std::uint8_t> jpeg) {
  SlotSpec slot;
  slot.Stamp = StampAt(Base + seconds{second});
  slot.Jpeg = std::move(jpeg);
  return slot;
}

std::vector<std::uint8_t> Scene(int width, int height, int n) { return writer::EncodeJpeg(writer::DrawScene(width, height, n)); }

// Each case: the frames before three 320x240 scenes stamped one second
// apart after them, and what the video must be.
struct FirstFramesCase {
  const char* Name;
  std::vector<SlotSpec> Lead;  // stamped 0, 1, ... before the scenes
  bool H264;
  std::string SkippedFrames;  // "" for none
  std::string Why;            // in the skipped frame's problem
};

TEST(HostileExport, FirstFramesThatCannotStartTheVideoAreSkippedAndItStartsAtZero) {
  TempFolder scratch;
  const auto huge = kesto::testing::FlatJpeg(scratch.Path(), 8192, 8192, "-arithmetic -sample 1x1");
  ASSERT_GT(huge.size(), 0u);
  ASSERT_LT(huge.size(), 1000u);  // a few hundred bytes claiming 64 million pixels
  const auto tiny = [](int side) { return kesto::testing::SceneJpeg(side, side, {writer::JpegKind::Baseline420}); };
  SlotSpec noPicture = Frame(0, {});

  const FirstFramesCase cases[] = {
      // Our decoder draws it (one scan within the work budget); libav has no
      // arithmetic decoding, so H.264 leaves it out.
      {"8192x8192 arithmetic, H.264", {Frame(0, huge)}, true, "0", "its picture does not decode"},
      {"2x2, H.264", {Frame(0, tiny(2))}, true, "0", "2x2, is too small to start the video"},
      {"1x1, copied", {Frame(0, tiny(1))}, false, "0", "1x1, is too small to start the video"},
      {"2x2 then 1x1, copied", {Frame(0, tiny(2)), Frame(1, tiny(1))}, false, "0-1", "too small to start the video"},
      {"a slot with no picture", {noPicture}, false, "0", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TempFolder folder;
    std::vector<SlotSpec> frames = c.Lead;
    const int lead = static_cast<int>(frames.size());
    for (int i = 0; i < 3; ++i) frames.push_back(Frame(lead + i, Scene(320, 240, i)));
    ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));
    for (const char* extension : {"mkv", "mp4"}) {
      SCOPED_TRACE(extension);
      const std::string video = scratch / ("first" + std::to_string(n++) + "." + extension);
      std::vector<std::string> line = {"export", folder.Path(), video, "--json"};
      if (c.H264) line.push_back("--h264");
      const Outcome run = RunTag(scratch, line);
      // The scenes are written; the frames left out make it a failure.
      ASSERT_EQ(run.Exit, 1) << run.Err;
      EXPECT_NE(run.Err.find(": " + std::to_string(lead) + (lead == 1 ? " frame" : " frames") + " of 0 to " +
                             std::to_string(lead + 2) + " left out"),
                std::string::npos)
          << run.Err;
      EXPECT_EQ(Member(run.Out, "frames"), "3");
      EXPECT_EQ(Member(run.Out, "width"), "320");
      EXPECT_EQ(Member(run.Out, "height"), "240");
      EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted(c.SkippedFrames));
      EXPECT_NE(run.Out.find(c.Why), std::string::npos) << run.Out;
      // The skipped lead leaves no empty start: the first scene at 0.
      EXPECT_EQ(Member(run.Out, "duration_seconds"), "3");
      auto probe = Probe(video);
      EXPECT_EQ(probe["width"], "320");
      // H.264 adds the band with the time below the picture.
      EXPECT_EQ(Member(run.Out, "band_height"), c.H264 ? "12" : "0");
      EXPECT_EQ(probe["height"], c.H264 ? "252" : "240");
      auto times = PacketTimes(video, "v:0");
      std::sort(times.begin(), times.end());  // H.264 packets come in decoding order
      ASSERT_EQ(times.size(), 3u);
      for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], static_cast<double>(i), 0.001) << i;
    }
  }
}

TEST(HostileExport, LaterFramesOfAnotherSizeAreScaledInOrSkipped) {
  TempFolder folder, scratch;
  const std::vector<SlotSpec> frames = {Frame(0, Scene(320, 240, 0)), Frame(1, Scene(160, 120, 1)),
                                        Frame(2, Scene(640, 360, 2)), Frame(3, Scene(320, 240, 3))};
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));

  const std::string reencoded = scratch / "scaled.mkv";
  Outcome run = RunTag(scratch, {"export", folder.Path(), reencoded, "--h264", "--json"});
  ASSERT_EQ(run.Exit, 0) << run.Err;  // scaled in: none left out
  EXPECT_EQ(Member(run.Out, "frames"), "4");
  EXPECT_EQ(Member(run.Out, "scaled"), "2");
  EXPECT_EQ(Member(run.Out, "skipped"), "0");
  EXPECT_EQ(Probe(reencoded)["nb_read_packets"], "4");
  run = RunTag(scratch, {"export", folder.Path(), scratch / "scaled.mp4", "--h264"});
  EXPECT_NE(run.Out.find("picture: 320x240, the first frame's; frames of another size scaled into it: 2\n"),
            std::string::npos)
      << run.Out;

  for (const char* extension : {"mkv", "avi", "mp4"}) {
    SCOPED_TRACE(extension);
    const std::string copied = scratch / (std::string("copied.") + extension);
    run = RunTag(scratch, {"export", folder.Path(), copied, "--json"});
    ASSERT_EQ(run.Exit, 1) << run.Err;  // two left out
    EXPECT_EQ(Member(run.Out, "frames"), "2");
    EXPECT_EQ(Member(run.Out, "scaled"), "0");
    EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("1-2"));
    EXPECT_NE(run.Out.find("its picture is 160x120, not the video's 320x240 (copied frames keep their size)"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("its picture is 640x360, not the video's 320x240"), std::string::npos) << run.Out;
    EXPECT_EQ(Probe(copied)["nb_read_packets"], "2");
  }
}

// 1200 frames stamped with one second, then one more a second later. Each
// frame gets a time of its own: mkv and AVI, which keep milliseconds, give
// each a millisecond, so that second lasts 1.2 s; mp4 parts it in 1200.
TEST(HostileExport, MoreFramesInASecondThanMillisecondsKeepExactRisingTimes) {
  TempFolder folder, scratch;
  constexpr int Crowded = 1200;
  const auto jpeg = kesto::testing::SceneJpeg(16, 16, {writer::JpegKind::Baseline420});
  std::vector<SlotSpec> frames(Crowded, Frame(0, jpeg));
  frames.push_back(Frame(1, jpeg));
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, Crowded + 1));

  for (const auto& [extension, step, last] : {std::tuple{"mkv", 0.001, 1.2}, std::tuple{"avi", 0.001, 1.2},
                                              std::tuple{"mp4", 1.0 / Crowded, 1.0}}) {
    SCOPED_TRACE(extension);
    const std::string video = scratch / (std::string("crowded.") + extension);
    const Outcome run = RunTag(scratch, {"export", folder.Path(), video});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const auto times = PacketTimes(video, "v:0");
    ASSERT_EQ(times.size(), static_cast<std::size_t>(Crowded + 1));
    for (std::size_t i = 0; i < Crowded; ++i) {
      ASSERT_NEAR(times[i], static_cast<double>(i) * step, 1e-6) << i;
      if (i > 0) {
        ASSERT_GT(times[i], times[i - 1]) << i;
      }
    }
    EXPECT_NEAR(times.back(), last, 1e-6);
  }
}

// The widest gap allowed keeps every step a stamp can make, and stamps
// that swing between the first moment of 2000 and the last of 2255 give a
// bounded clip with rising times; one more second is a usage error.
TEST(HostileExport, TheWidestGapOverSwingingStampsAndOneBeyondIt) {
  TempFolder folder, scratch;
  const sys_seconds first = sys_days{2000y / 1 / 1};
  const sys_seconds last = sys_days{2255y / 12 / 31} + 23h + 59min + 59s;
  const sys_seconds middle = sys_days{2100y / 1 / 1};
  const auto jpeg = Scene(64, 48, 0);
  std::vector<SlotSpec> frames;
  for (const sys_seconds when : {first, last, first + 1s, middle, first + 2s, middle + 1s, last, first}) {
    SlotSpec slot;
    slot.Stamp = StampAt(when);
    slot.Jpeg = jpeg;
    frames.push_back(slot);
  }
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));
  const std::string widest = std::to_string(recording::LongestStampStepSeconds);

  Outcome run = RunTag(scratch, {"export", folder.Path(), scratch / "x.mkv", "--gap", "9000000000"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_NE(run.Err.find("--gap"), std::string::npos) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(scratch / "x.mkv"));
  run = RunTag(scratch, {"export", folder.Path(), scratch / "x.mkv", "--gap", std::to_string(recording::LongestStampStepSeconds + 1)});
  EXPECT_EQ(run.Exit, 2);

  for (const char* extension : {"mkv", "mp4", "avi"}) {
    SCOPED_TRACE(extension);
    const std::string video = scratch / (std::string("swing.") + extension);
    run = RunTag(scratch, {"export", folder.Path(), video, "--gap", widest, "--json"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "frames"), "8");
    const auto times = PacketTimes(video, "v:0");
    ASSERT_EQ(times.size(), frames.size());
    EXPECT_EQ(times.front(), 0);
    for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << i;
    // Never past the longest clip, about 136 years.
    EXPECT_LT(times.back(), 4294967296.0);
    if (std::string(extension) != "mkv") {
      // AVI and mp4 hold no frame for a century: every step closes up, and
      // an AVI stays small.
      EXPECT_EQ(Member(run.Out, "gap_seconds"), std::string(extension) == "avi" ? "10" : "2147");
      EXPECT_LT(times.back(), 10);
      EXPECT_LT(std::filesystem::file_size(video), 64u << 10);
    } else {
      EXPECT_EQ(Member(run.Out, "gap_seconds"), widest);
      // The step from 2000 to 2100 is kept.
      EXPECT_GT(times.back(), 3e9);
    }
  }
}

// AVI writes an entry for every tick a frame is held, so it holds one at
// most ten seconds, and mp4 keeps a frame's duration in 32 bits of its
// ticks, so it holds one at most 2147 s, whatever the gap: a longer step
// closes up like a break there, and stays in mkv.
TEST(HostileExport, EachContainerHoldsAFrameOnlyAsLongAsItCan) {
  TempFolder folder, scratch;
  const auto jpeg = Scene(64, 48, 0);
  // Three in the first second: a third of a second is the tick.
  std::vector<SlotSpec> frames = {Frame(0, jpeg), Frame(0, jpeg), Frame(0, jpeg), Frame(10, jpeg), Frame(3000, jpeg)};
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));

  const struct {
    const char* Name;
    std::vector<double> Times;
    std::string Gap;
  } cases[] = {{"held.mkv", {0, 1.0 / 3, 2.0 / 3, 10, 3000}, "3600"},
               {"held.avi", {0, 1.0 / 3, 2.0 / 3, 10, 11}, "10"},
               {"held.mp4", {0, 1.0 / 3, 2.0 / 3, 10, 11}, "2147"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string video = scratch / c.Name;
    const Outcome run = RunTag(scratch, {"export", folder.Path(), video, "--gap", "3600", "--json"});
    ASSERT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "gap_seconds"), c.Gap);
    EXPECT_EQ(run.Out.find("\"breaks\":[]") != std::string::npos, c.Gap == "3600") << run.Out;
    const auto times = PacketTimes(video, "v:0");
    ASSERT_EQ(times.size(), c.Times.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], c.Times[i], 0.001) << i;
  }
  const Outcome text = RunTag(scratch, {"export", folder.Path(), scratch / "text.avi", "--gap", "3600"});
  EXPECT_NE(text.Out.find("timing: from the stamps, breaks (backwards, or gaps over 10 s) closed up "
                          "(AVI holds a frame at most 10 s)\n"),
            std::string::npos)
      << text.Out;
}

// Seconds of 7, 11, 13 and 16 frames need 16016 ticks a second; H.264 in
// mp4 still holds a frame for the whole of a step of 2000 s.
TEST(HostileExport, H264InMp4HoldsAFrameOverALongStepAtFineTicks) {
  TempFolder folder, scratch;
  const auto jpeg = Scene(64, 48, 0);
  std::vector<SlotSpec> frames;
  int second = 0;
  for (const int count : {7, 11, 13, 16}) {
    for (int i = 0; i < count; ++i) frames.push_back(Frame(second, jpeg));
    ++second;
  }
  frames.push_back(Frame(second + 2000, jpeg));
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 60));
  const std::string video = scratch / "fine.mp4";
  const Outcome run = RunTag(scratch, {"export", folder.Path(), video, "--h264", "--gap", "3600"});
  ASSERT_EQ(run.Exit, 0) << run.Err;
  auto times = PacketTimes(video, "v:0");
  std::sort(times.begin(), times.end());
  ASSERT_EQ(times.size(), frames.size());
  EXPECT_NEAR(times[6], 6.0 / 7, 1e-4);
  EXPECT_NEAR(times.back(), 2004, 1e-4);
}

}  // namespace
}  // namespace kesto::tag
