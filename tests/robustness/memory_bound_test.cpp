// No frame, however hostile, makes the player take more than a bounded
// amount of memory: a recording of frames built to cost the most is shown
// frame by frame in a fresh process, whose peak resident memory may grow by
// at most the JPEG decoder's own cap and a small margin. An H.264 export
// whose first frame is the largest picture a slot can start it with stays
// under a bound of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/robustness/hostile_slots.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"
#include "imaging/jpeg_picture.h"


namespace kesto::robustness {
namespace {

using writer::JpegKind;
using writer::SlotSpec;

// What libjpeg may use for one picture, plus room for the picture's bytes,
// the decoded line and the resampler.
constexpr long BoundKb = imaging::JpegPicture::DecoderMemoryLimit / 1024 + 8 * 1024;

// A slot's picture of nearly the 65535 bytes a slot may hold; it runs on
// over the next slot, which is therefore left unwritten.
SlotSpec Claiming(int n, JpegKind kind, std::uint16_t width, std::uint16_t height) {
  return SlotWithJpeg(n, ClaimingJpeg(kind, width, height, 60000));
}

SlotSpec Unwritten() {
  SlotSpec slot;
  slot.Raw = std::vector<std::uint8_t>();
  return slot;
}

std::vector<SlotSpec> HostileSlots() {
  SlotSpec notJpeg = SlotWithJpeg(12, std::vector<std::uint8_t>(65535, 0xA7));
  notJpeg.Jpeg[0] = 0xFF;
  notJpeg.Jpeg[1] = 0xD8;
  SlotSpec hugeLength = GoodSlot(14);
  hugeLength.JpegLength = 0xFFFFFFFF;
  SlotSpec pastTheEnd = GoodSlot(16);
  pastTheEnd.JpegLength = 65535;
  return {
      GoodSlot(0),
      Claiming(1, JpegKind::Baseline444, 8000, 8000),
      Unwritten(),
      Claiming(3, JpegKind::Progressive, 8000, 8000),
      Unwritten(),
      Claiming(5, JpegKind::Baseline420, 8192, 8192),
      Unwritten(),
      // Just under the decoder's cap: all its coefficients are kept.
      Claiming(7, JpegKind::GrayscaleProgressive, 4000, 8000),
      Unwritten(),
      Claiming(9, JpegKind::CmykAdobe, 8192, 8192),
      Unwritten(),
      Claiming(11, JpegKind::Baseline420, 65535, 65535),
      notJpeg,
      Unwritten(),
      hugeLength,
      GoodSlot(15),
      pastTheEnd,
  };
}

struct ProbeReport {
  int total = 0, ok = 0, bad = 0, readError = 0;
  long hwmAfterFirstKb = 0, hwmEndKb = 0;
};

std::optional<ProbeReport> RunProbe(const testing::TempFolder& dir, const std::string& folder) {
  const std::string out = dir / "probe.txt";
  const testing::ChildCommand probe{{KESTO_ROBUSTNESS_PROBE_PATH, folder, dir.Path()}, testing::Stream::Null(),
                                    testing::Stream::File(out)};
  if (testing::RunChild(probe).ExitCode != 0) return std::nullopt;
  std::ifstream in(out);
  ProbeReport r;
  if (!(in >> r.total >> r.ok >> r.bad >> r.readError >> r.hwmAfterFirstKb >> r.hwmEndKb)) return std::nullopt;
  return r;
}

TEST(MemoryBoundTest, HostileFramesStayWithinTheDecoderCap) {
  testing::TempFolder dir;
  const std::string folder = dir / "rec";
  std::filesystem::create_directories(folder);
  const std::vector<SlotSpec> frames = HostileSlots();
  ASSERT_TRUE(writer::WriteIndex(folder + "/", writer::SingleFileIndex(static_cast<std::uint32_t>(frames.size()))));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder + "/", 0), frames));

  const auto report = RunProbe(dir, folder);
  ASSERT_TRUE(report) << "the probe did not finish";
  EXPECT_EQ(report->total, static_cast<int>(frames.size()));
  EXPECT_EQ(report->ok + report->bad + report->readError, report->total - 1);
  // The good slot, and the baseline pictures drawn as far as their data goes.
  EXPECT_GE(report->ok, 3);
  EXPECT_GE(report->readError, 1);  // the last slot's data runs past the end
  const long growthKb = report->hwmEndKb - report->hwmAfterFirstKb;
  std::printf("[ memory   ] %d frames (%d ok, %d bad, %d read errors): peak resident +%ld kB "
              "(bound %ld kB)\n",
              report->total, report->ok, report->bad, report->readError, growthKb, BoundKb);
  if (kesto::testing::UnderAddressSanitizer) {
    GTEST_SKIP() << "under AddressSanitizer the peak holds its quarantine and shadow memory, not the program's";
  }
  EXPECT_LT(growthKb, BoundKb);
}

// kesto-tag's peak for an H.264 export: the first frame decoded by libav
// (or refused by it), the encoder opened for its size, and 320 x 240
// frames after it.
constexpr long ExportBoundKb = 600L * 1024;

TEST(MemoryBoundTest, AnH264ExportOfTheLargestFirstPicturesStaysUnderItsBound) {
  testing::TempFolder dir;
  // The DC of every block in one scan, then each component's AC in one:
  // a flat picture's AC scans are a few bytes.
  const std::string fourScans = dir / "scans.txt";
  { std::ofstream(fourScans) << "0,1,2: 0-0, 0, 0 ;\n0: 1-63, 0, 0 ;\n1: 1-63, 0, 0 ;\n2: 1-63, 0, 0 ;\n"; }
  const struct {
    const char* Name;
    std::vector<std::uint8_t> First;
    const char* Size;  // the video's, as the JSON answer gives it
  } cases[] = {
      // 64 million pixels in a few hundred bytes: our decoder draws it,
      // libav refuses arithmetic coding, and the next frame starts the video.
      {"8192x8192 arithmetic", testing::FlatJpeg(dir.Path(), 8192, 8192, "-arithmetic -sample 1x1"),
       R"("width":320,"height":240)"},
      // About the largest picture that a slot holds and libav decodes: the
      // video takes its size.
      {"4096x2560 baseline", testing::FlatJpeg(dir.Path(), 4096, 2560, "-optimize"), R"("width":4096,"height":2560)"},
      // The largest H.264 takes, in four scans within the work budget.
      {"4096x4096 progressive", testing::FlatJpeg(dir.Path(), 4096, 4096, "-optimize -scans " + fourScans),
       R"("width":4096,"height":4096)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_FALSE(c.First.empty());
    ASSERT_LE(c.First.size(), 65535u);
    const std::string folder = dir / "rec";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::vector<SlotSpec> frames = {SlotWithJpeg(0, c.First), Unwritten()};
    for (int n = 2; n < 8; ++n) frames.push_back(GoodSlot(n, 320, 240));
    ASSERT_TRUE(writer::WriteIndex(folder + "/", writer::SingleFileIndex(static_cast<std::uint32_t>(frames.size()))));
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder + "/", 0), frames));
    const std::string video = dir / "clip.mkv";
    std::filesystem::remove(video);
    const std::string answer = dir / "answer.json";
    const testing::ChildResult run = testing::RunChild({{KESTO_TAG_PROGRAM, "export", folder, video, "--h264", "--json"},
                                                        testing::Stream::Null(), testing::Stream::File(answer)});
    ASSERT_EQ(run.ExitCode, 1);  // the unwritten slot is left out
    const std::string json = testing::ReadText(answer);
    EXPECT_NE(json.find(c.Size), std::string::npos) << json;
    std::printf("[ memory   ] export --h264, first frame %s (%zu bytes): peak resident %ld kB (bound %ld kB)\n",
                c.Name, c.First.size(), run.PeakKb, ExportBoundKb);
    if (kesto::testing::UnderAddressSanitizer) continue;  // its shadow memory, not the program's
    EXPECT_LT(run.PeakKb, ExportBoundKb);
  }
}

}  // namespace
}  // namespace kesto::robustness
