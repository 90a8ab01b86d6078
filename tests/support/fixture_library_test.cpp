// The fixture library itself: a fault here would make other tests pass or
// fail for the wrong reason, so the pictures are checked by what their
// headers say, the processes by what the child really saw, and the folder
// by what is left on disk.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "recording/jpeg_header.h"
#include "recording/recording_set.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/frame_slots.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/ring_index.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/test_picture.h"

namespace kesto::testing {
namespace {

namespace fs = std::filesystem;
using recording::FindJpegSegment;
using writer::JpegKind;

// --- JPEG pictures -----------------------------------------------------------

struct KindCase {
  const char* Name;
  JpegKind Kind;
  std::uint8_t FrameMarker;  // SOF0 baseline, SOF2 progressive, SOF9 arithmetic
  int Components;
  std::uint8_t LumaSampling;  // horizontal and vertical factor of the first component
  std::uint8_t ExtraMarker;   // a segment the kind must add, or 0
};

class JpegKindFixture : public ::testing::TestWithParam<KindCase> {};

// Each kind is encoded once and judged by its header bytes alone; nothing is decoded here.
TEST_P(JpegKindFixture, HeaderSaysWhatTheKindAskedFor) {
  const KindCase& c = GetParam();
  const std::vector<std::uint8_t> jpeg = SceneJpeg(96, 72, {c.Kind, 80});
  const auto frame = FindJpegSegment(jpeg, recording::IsFrameHeaderMarker);
  ASSERT_TRUE(frame);
  // The offset found is that of the segment's 0xFF byte. From there the marker code is at +1, the
  // length at +2, the precision at +4, height at +5, width at +7, the component count at +9 and
  // the first component's sampling factors at +11.
  EXPECT_EQ(jpeg[*frame + 1], c.FrameMarker);
  EXPECT_EQ(jpeg[*frame + 9], c.Components);
  EXPECT_EQ(jpeg[*frame + 11], c.LumaSampling);
  if (c.ExtraMarker != 0) {
    EXPECT_TRUE(FindJpegSegment(jpeg, c.ExtraMarker)) << "no segment " << int{c.ExtraMarker};
  }
  const auto size = recording::JpegPictureSize(jpeg);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->Width, 96);
  EXPECT_EQ(size->Height, 72);
}

// Sampling 0x22 is a factor of 2 both ways, 0x11 a factor of 1, one factor in each half of the
// byte. The name generator at the end makes a failing case show up by its name instead of its
// number.
INSTANTIATE_TEST_SUITE_P(
    Kinds, JpegKindFixture,
    ::testing::Values(KindCase{"Baseline420", JpegKind::Baseline420, 0xC0, 3, 0x22, 0},
                      KindCase{"Baseline444", JpegKind::Baseline444, 0xC0, 3, 0x11, 0},
                      KindCase{"Progressive", JpegKind::Progressive, 0xC2, 3, 0x22, 0},
                      KindCase{"Grayscale", JpegKind::Grayscale, 0xC0, 1, 0x11, 0},
                      KindCase{"GrayscaleProgressive", JpegKind::GrayscaleProgressive, 0xC2, 1, 0x11, 0},
                      KindCase{"CmykAdobe", JpegKind::CmykAdobe, 0xC0, 4, 0x22, 0xEE},  // APP14
                      KindCase{"Restarts", JpegKind::Restarts, 0xC0, 3, 0x22, 0xDD},    // DRI
                      KindCase{"Arithmetic", JpegKind::Arithmetic, 0xC9, 3, 0x22, 0}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.Name); });

TEST(JpegFixture, EncoderTakesCmykSamplesAndRefusesWhatDoesNotFit) {
  // 16 x 8 pixels of 4 samples make 512 bytes, just what the rows below claim to hold.
  const std::vector<std::uint8_t> cmyk(16 * 8 * 4, 0x40);
  const writer::PixelRows rows{16, 8, 4, cmyk};
  const auto jpeg = writer::EncodeJpeg(rows, {JpegKind::CmykAdobe, 90});
  const auto frame = FindJpegSegment(jpeg, recording::IsFrameHeaderMarker);
  ASSERT_TRUE(frame);
  EXPECT_EQ(jpeg[*frame + 9], 4);

  // Four samples a pixel do not fit a three-component kind. The second call claims 17 x 8 x 4 =
  // 544 bytes with only 512 behind it, so the encoder has to compare the size with the data before
  // reading.
  EXPECT_THROW(writer::EncodeJpeg(rows, {JpegKind::Baseline420, 90}), std::invalid_argument);
  EXPECT_THROW(writer::EncodeJpeg(writer::PixelRows{17, 8, 4, cmyk}, {JpegKind::CmykAdobe, 90}),
               std::invalid_argument);
}

TEST(JpegFixture, SceneAtSizesSmallerThanTheDrawing) {
  // 17 x 9 is no multiple of a JPEG block, and 8 x 1000 is narrower than the 64 x 48 drawing but
  // far taller, so one side is cut while the other repeats.
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{17, 9}, std::pair{8, 1000}}) {
    const auto size = recording::JpegPictureSize(SceneJpeg(width, height, {}));
    ASSERT_TRUE(size) << width << "x" << height;
    EXPECT_EQ(size->Width, width);
    EXPECT_EQ(size->Height, height);
  }
}

TEST(JpegFixture, FrameSizeRewrittenInTheHeaderOnly) {
  for (const JpegKind kind : {JpegKind::Baseline420, JpegKind::Progressive, JpegKind::Arithmetic}) {
    const std::vector<std::uint8_t> real = SceneJpeg(160, 120, {kind});
    std::vector<std::uint8_t> claiming = real;
    // 65535 is the largest value the two-byte field can hold, and 8000 (0x1F40) has two different
    // bytes, so swapped bytes or swapped sides would show.
    ASSERT_TRUE(SetFrameSize(claiming, 65535, 8000));
    const auto size = recording::JpegPictureSize(claiming);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->Width, 65535);
    EXPECT_EQ(size->Height, 8000);
    // 0xDA starts the first scan. Everything from there on must be unchanged, which also shows
    // that no byte was inserted or removed before it.
    const std::size_t scan = *FindJpegSegment(real, 0xDA);
    EXPECT_TRUE(std::equal(real.begin() + static_cast<std::ptrdiff_t>(scan), real.end(),
                           claiming.begin() + static_cast<std::ptrdiff_t>(scan)));
  }
  // Without a frame header the call must report false and leave the buffer as it was.
  std::vector<std::uint8_t> notJpeg(100, 0x5A);
  EXPECT_FALSE(SetFrameSize(notJpeg, 8, 8));
  EXPECT_EQ(notJpeg, std::vector<std::uint8_t>(100, 0x5A));
}

TEST(FrameSlotFixture, StampAndPictureNameTheFrame) {
  // Frame 61 is 61 seconds after the hour, so minute 1 and second 1: a wrong carry from seconds to
  // minutes would fail here.
  const writer::SlotSpec slot = SceneSlot(61, 160, 120);
  EXPECT_EQ(slot.Stamp.Minute, 1);
  EXPECT_EQ(slot.Stamp.Second, 1);
  EXPECT_EQ(slot.Jpeg, writer::EncodeJpeg(writer::DrawScene(160, 120, 61)));
  // Neighbouring frames must differ in their encoded picture too, or a test could not tell by the
  // picture which of them it got.
  EXPECT_NE(slot.Jpeg, SceneSlot(62, 160, 120).Jpeg);
  // 3600 is the first frame past the hour and -1 the last one before it, so both ends of the range
  // are checked.
  EXPECT_THROW(FrameStamp(3600), std::invalid_argument);
  EXPECT_THROW(FrameStamp(-1), std::invalid_argument);
}

// --- ring indexes ------------------------------------------------------------

recording::RecordingIndex ReadBack(const writer::IndexSpec& index) {
  // The index goes through its encoded bytes and the recording reader, so the tests below see what
  // a reader of the file would. The bytes are a temporary that lives only to the end of this
  // statement.
  return recording::RecordingIndex::Parse(writer::EncodeIndex(index).data());
}

TEST(RingIndexFixture, LinearIndexEndsInItsLastFile) {
  const std::uint32_t counts[] = {5, 4, 7};
  // Files are numbered from 0, so the last of three is 2. Writing stands behind the 7 frames of
  // that file, and the total is 5 + 4 + 7 = 16.
  const recording::RecordingIndex index = ReadBack(LinearIndex(counts));
  EXPECT_TRUE(index.Usable());
  EXPECT_FALSE(index.Wrapped());
  EXPECT_EQ(index.FileCount, 3);
  EXPECT_EQ(index.CurrentFile, 2);
  EXPECT_EQ(index.WritePosition, 7u);
  EXPECT_EQ(index.FrameTotal(), 16);
  EXPECT_EQ(ReadBack(LinearIndex(2, 6)).FrameTotal(), 12);
  EXPECT_THROW(LinearIndex(std::span<const std::uint32_t>{}), std::invalid_argument);
  EXPECT_THROW(LinearIndex(5, 1), std::invalid_argument);
}

TEST(RingIndexFixture, WrappedRingWritesWhereAsked) {
  // The arguments are the current file, the write position in it and the slots of each file.
  // Leaving out the fourth, the number of files, gives four, as the last check shows by asking for
  // two.
  const recording::RecordingIndex index = ReadBack(WrappedRing(2, 300, 512));
  EXPECT_TRUE(index.Usable());
  EXPECT_TRUE(index.Wrapped());
  EXPECT_EQ(index.FileCount, 4);
  EXPECT_EQ(index.CurrentFile, 2);
  EXPECT_EQ(index.WritePosition, 300u);
  EXPECT_EQ(index.SlotCount, (std::array<std::uint32_t, 4>{512, 512, 512, 512}));
  EXPECT_EQ(ReadBack(WrappedRing(0, 1, 8, 2)).FileCount, 2);
}

// --- temporary folder --------------------------------------------------------

TEST(TempFolderFixture, GoesWithEverythingInIt) {
  // The path is kept outside the block because the folder object is gone when its removal is
  // checked; the closing brace runs the destructor under test.
  std::string path;
  {
    TempFolder folder;
    path = folder.Path();
    ASSERT_EQ(path.back(), '/');
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(folder / "a.txt", path + "a.txt");
    fs::create_directories(folder / "locked/inner");
    ASSERT_TRUE(writer::WriteFile(folder / "locked/inner/file", std::vector<std::uint8_t>{1, 2, 3}));
#ifdef _WIN32
    // Windows keeps a read-only file from being removed, not a folder.
    fs::permissions(folder / "locked/inner/file", fs::perms::owner_read, fs::perm_options::replace);
    // The error_code form returns false where the other would throw. The refusal is asserted
    // first, so that the check after the block really is about a file that resists removal.
    std::error_code refused;
    ASSERT_FALSE(fs::remove(folder / "locked/inner/file", refused));
#else
    // The inner folder is locked first, because mode 0 on the outer one would keep an ordinary
    // user from reaching it. Mode 0500 forbids removing the file inside and mode 0 even listing
    // the folder, so plain recursive removal would fail for such a user.
    ASSERT_EQ(::chmod((folder / "locked/inner").c_str(), 0500), 0);
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0), 0);
#endif
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempFolderFixture, EachOneIsNew) {
  // Both folders exist at the same time, so the second cannot get its name by reusing that of a
  // removed one.
  TempFolder a, b;
  EXPECT_NE(a.Path(), b.Path());
}

// --- child processes ---------------------------------------------------------

#ifdef _WIN32
// The children are cmd.exe's built-in commands: there is no sh.
TEST(ChildProcessFixture, CapturesOutputAndExitStatus) {
  // No space stands before each & or >, since echo would print it as part of the line and the
  // exact comparison would fail.
  const ChildResult run = RunCapturingOutput({"cmd", "/c", "echo out& echo err>&2& exit 3"});
  EXPECT_EQ(run.ExitCode, 3);
  // Only standard output is captured: the line sent to standard error must not appear.
  EXPECT_EQ(run.Output, "out\r\n");
  EXPECT_GE(run.WallSeconds, 0.0);
}

TEST(ChildProcessFixture, StreamsGoToFilesAndDescriptors) {
  TempFolder folder;
  ASSERT_TRUE(writer::WriteFile(folder / "in.txt", std::vector<std::uint8_t>{'a', 'b', 'c', '\r', '\n'}));
  const ChildResult run = RunChild({{"cmd", "/c", "more& echo problem>&2"},
                                    Stream::File(folder / "in.txt"),
                                    Stream::File(folder / "out.txt"),
                                    Stream::File(folder / "err.txt")});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Output, "");
  // Only the line itself, five bytes, is compared; what more may write after it does not matter
  // here.
  EXPECT_EQ(ReadText(folder / "out.txt").substr(0, 5), "abc\r\n");
  EXPECT_EQ(ReadText(folder / "err.txt"), "problem\r\n");

  int pipeFds[2];
  // Binary mode keeps the C runtime from turning \r\n into \n on reading, which would make the
  // count below 6 instead of 7.
  ASSERT_EQ(::_pipe(pipeFds, 256, _O_BINARY), 0);
  EXPECT_EQ(RunChild({{"cmd", "/c", "echo to-fd>&2"}, Stream::Null(), Stream::Null(), Stream::Descriptor(pipeFds[1])})
                .ExitCode,
            0);
  ::_close(pipeFds[1]);
  // The zeroed buffer is longer than the message, so the bytes read are followed by a NUL and can
  // be compared as a string.
  char buffer[16] = {};
  EXPECT_EQ(::_read(pipeFds[0], buffer, sizeof buffer), 7);
  EXPECT_STREQ(buffer, "to-fd\r\n");
  ::_close(pipeFds[0]);
}

TEST(ChildProcessFixture, NoExitStatusWithoutANormalExit) {
  // A program that cannot be started is reported as -1, not as an exception.
  EXPECT_EQ(RunCapturingOutput({"Z:/nonexistent/program"}).ExitCode, -1);
  // STATUS_CONTROL_C_EXIT, as the console leaves a program it stopped.
  EXPECT_EQ(RunCapturingOutput({"cmd", "/c", "exit -1073741510"}).ExitCode, -1);
}
#else

TEST(ChildProcessFixture, CapturesOutputAndExitStatus) {
  // printf adds no newline, so the output is exactly three bytes, and the text on standard error
  // must stay out of it.
  const ChildResult run = RunCapturingOutput({"sh", "-c", "printf 'out'; printf 'err' >&2; exit 3"});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_EQ(run.Output, "out");
  EXPECT_GE(run.WallSeconds, 0.0);
}

TEST(ChildProcessFixture, StreamsGoToFilesAndDescriptors) {
  TempFolder folder;
  ASSERT_TRUE(writer::WriteFile(folder / "in.txt", std::vector<std::uint8_t>{'a', 'b', 'c'}));
  // cat copies the input file to standard output, so one command shows all three redirections at
  // work.
  const ChildResult run = RunChild({{"sh", "-c", "cat; echo problem >&2"},
                                    Stream::File(folder / "in.txt"),
                                    Stream::File(folder / "out.txt"),
                                    Stream::File(folder / "err.txt")});
  EXPECT_EQ(run.ExitCode, 0);
  // Output stays empty because standard output went to a file and was not captured.
  EXPECT_EQ(run.Output, "");
  EXPECT_EQ(ReadText(folder / "out.txt"), "abc");
  EXPECT_EQ(ReadText(folder / "err.txt"), "problem\n");

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  EXPECT_EQ(RunChild({{"sh", "-c", "echo to-fd >&2"}, Stream::Null(), Stream::Null(), Stream::Descriptor(pipeFds[1])})
                .ExitCode,
            0);
  ::close(pipeFds[1]);
  char buffer[16] = {};
  // The write end was closed here first, so with the child gone an empty pipe would return 0
  // instead of blocking the test. The message is five letters and signs plus a newline, 6 bytes.
  EXPECT_EQ(::read(pipeFds[0], buffer, sizeof buffer), 6);
  EXPECT_STREQ(buffer, "to-fd\n");
  ::close(pipeFds[0]);
}

TEST(ChildProcessFixture, NoExitStatusWithoutANormalExit) {
  EXPECT_EQ(RunCapturingOutput({"/nonexistent/program"}).ExitCode, -1);
  // $$ is the shell's own process id: it dies by a signal and so leaves no exit status to report.
  EXPECT_EQ(RunCapturingOutput({"sh", "-c", "kill -TERM $$"}).ExitCode, -1);

  ChildProcess child({{"sleep", "30"}});
  // This must hold before the kill below: kill takes 0 as the caller's whole process group and -1
  // as every process it may signal.
  ASSERT_GT(child.Pid(), 0);
  ASSERT_EQ(::kill(child.Pid(), SIGKILL), 0);
  EXPECT_EQ(child.Wait().ExitCode, -1);
  // Once waited for, the id may be given to another process, so the object must no longer offer
  // it.
  EXPECT_EQ(child.Pid(), -1);
}
#endif

}  // namespace
}  // namespace kesto::testing
