// The video writer on its own: files past 4 GiB in every container, and
// which of its tracks players show, read back by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/shell_output.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "jobs/clip_timing.h"
#include "video/video_writer.h"
#include "writer/test_picture.h"

namespace kesto::tag {
using video::CreateLibavVideoWriter;
using video::VideoSettings;
namespace {

using kesto::testing::ShellOutput;

using kesto::testing::TempFolder;


// A JPEG of about a mebibyte that differs from frame to frame: comment
// segments holding the frame number and filler come right after its start.
std::vector<std::uint8_t> BigJpeg(const std::vector<std::uint8_t>& picture, std::uint32_t frame) {
  std::vector<std::uint8_t> bytes = {0xFF, 0xD8};
  const std::vector<std::uint8_t> filler = kesto::testing::Pattern(65533, frame);
  for (int segment = 0; segment < 16; ++segment) {
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, 0xFF});
    const std::size_t start = bytes.size();
    bytes.insert(bytes.end(), filler.begin(), filler.end());
    for (int i = 0; i < 4; ++i) bytes[start + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frame >> (8 * i));
  }
  bytes.insert(bytes.end(), picture.begin() + 2, picture.end());
  return bytes;
}

TEST(VideoWriter, FilesPastFourGibibytesStayWhole) {
  const auto picture = writer::EncodeJpeg(writer::DrawScene(352, 288, 4));
  const std::uint64_t frameBytes = BigJpeg(picture, 0).size();
  const auto frames = static_cast<std::uint32_t>((std::uint64_t{4} << 30) / frameBytes + 64);
  for (const char* container : {"matroska", "mp4", "avi"}) {
    SCOPED_TRACE(container);
    TempFolder folder;
    // Each file needs its 4 GiB and then some; a small disk is not a fault of ours.
    if (std::filesystem::space(folder.Path()).available < (std::uint64_t{6} << 30)) {
      GTEST_SKIP() << "less than 6 GiB free in " << folder.Path();
    }
    const std::string extension = std::string(container) == "matroska" ? "mkv" : container;
    const std::string video = folder / ("big." + extension);
    os::FileHandle file(::open(video.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    ASSERT_TRUE(file.IsOpen());
    const auto writer = CreateLibavVideoWriter();
    VideoSettings settings;
    settings.Container = container;
    settings.TickNum = 1;
    settings.TickDen = 1;  // one frame a second
    const os::Status begun = writer->Begin(file, settings);
    ASSERT_TRUE(begun.Ok()) << begun.Error();
    for (std::uint32_t frame = 0; frame < frames; ++frame) {
      const auto jpeg = BigJpeg(picture, frame);
      const std::int64_t second = jobs::MicrosPerSecond;
      const auto added =
          writer->AddFrame({jpeg, {352, 288}, frame, 1, frame * second, second, "2024/12/31 23:40:05", 0, {}});
      ASSERT_TRUE(added.Ok() && added->Written) << (added.Ok() ? added->WhyNot : added.Error());
    }
    const os::Status finished = writer->Finish();
    ASSERT_TRUE(finished.Ok()) << finished.Error();
    ASSERT_TRUE(file.CloseChecked());
    ASSERT_GT(std::filesystem::file_size(video), std::uint64_t{4} << 30);

    const std::string probe = ShellOutput("ffprobe -v error -select_streams v:0 -count_packets -show_entries "
                                  "stream=codec_name,nb_read_packets:format=duration -of default=noprint_wrappers=1 '" +
                                  video + "'");
    EXPECT_NE(probe.find("codec_name=mjpeg\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("nb_read_packets=" + std::to_string(frames) + "\n"), std::string::npos) << probe;
    EXPECT_NE(probe.find("duration=" + std::to_string(frames) + ".0"), std::string::npos) << probe;

    // The last frame, found through the file's index, comes back whole.
    const std::string last = folder / "last.jpg";
    ShellOutput("ffmpeg -nostdin -v error -ss " + std::to_string(frames - 1) + " -i '" + video +
        "' -c copy -frames:v 1 -f image2 '" + last + "' 2>&1");
    EXPECT_EQ(kesto::testing::ReadWholeFile(last), BigJpeg(picture, frames - 1));
  }
}

// Writes three frames with the time track into a new file at path.
void WriteClip(const std::string& path, const char* container, bool h264) {
  os::FileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  ASSERT_TRUE(file.IsOpen());
  const auto writer = CreateLibavVideoWriter();
  VideoSettings settings;
  settings.Container = container;
  settings.TickDen = 1;
  settings.H264 = h264;
  settings.TimeTrack = true;
  settings.Chapters = {{0, 3 * jobs::MicrosPerSecond, "start"}};
  ASSERT_TRUE(writer->Begin(file, settings).Ok());
  for (int frame = 0; frame < 3; ++frame) {
    const auto jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, frame));
    const auto added = writer->AddFrame(
        {jpeg, {352, 288}, frame, 1, frame * jobs::MicrosPerSecond, jobs::MicrosPerSecond, "2024/12/31 23:40:05", frame, {}});
    ASSERT_TRUE(added.Ok() && added->Written);
  }
  const os::Status finished = writer->Finish();
  ASSERT_TRUE(finished.Ok()) << finished.Error();
  ASSERT_TRUE(file.CloseChecked());
}

// Players show a track marked default: an mp4's time track is shown with
// its picture, and can be picked all the same.
TEST(VideoWriter, AnMp4ShowsItsPictureAndItsTimeTrack) {
  TempFolder folder;
  const std::string video = folder / "clip.mp4";
  WriteClip(video, "mp4", false);
  std::string shown;
  for (const char* kind : {"V", "s"}) {
    shown += ShellOutput(std::string("ffprobe -v error -select_streams ") + kind +
                         " -show_entries stream=codec_type:stream_disposition=default -of csv=p=0 '" + video + "'");
  }
  EXPECT_EQ(shown, "video,1\nsubtitle,1\n");
  EXPECT_EQ(ShellOutput("ffmpeg -nostdin -v error -i '" + video + "' -map 0:s:0 -f srt - | grep -c 23:40:05"), "3\n");
}

}  // namespace
}  // namespace kesto::tag
