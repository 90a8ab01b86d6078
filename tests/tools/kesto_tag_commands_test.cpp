// verify, find, extract and export, run as a user would run them, on
// recordings made by the writer: broken timelines, bad and unreadable
// frames, videos checked with ffprobe and taken apart again with ffmpeg.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "tests/support/jpeg_fixtures.h"
#include "tests/support/sanitizers.h"
#include "tests/support/shell_output.h"
#include "recording/jpeg_header.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "video/time_overlay.h"
#include "tests/tools/tag_runner.h"
#include "writer/test_picture.h"
#include "tests/tools/video_probe.h"

namespace kesto::tag {
namespace {

using kesto::testing::ShellOutput;

using namespace std::chrono;
using testing::Member;
using testing::PacketTimes;
using testing::Probe;
using testing::StampAt;
using testing::Outcome;
using testing::Quoted;
using testing::RunTag;
using testing::TempFolder;
using writer::SlotSpec;
using writer::SlotStamp;

// when as a time on the command line takes it, or, with between 'T', as
// the JSON answers give it.
std::string Text(sys_seconds when, char between = ' ') {
  const SlotStamp s = StampAt(when);
  // Year counts from 2000, so a stamp year of 24 prints as 2024. The result has 19 characters,
  // which with the closing zero fits the 32 bytes.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", 2000 + s.Year, s.Month, s.Day, between, s.Hour,
                s.Minute, s.Second);
  return text;
}


// The packets of a video, copied out one file each, in order.
std::vector<std::vector<std::uint8_t>> Packets(const std::string& video, const TempFolder& scratch) {
  const std::string folder = scratch / "packets";
  // The folder is emptied first because one scratch folder serves several videos in turn: packets
  // left from a longer clip would otherwise be counted with those of the next.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  // With -c copy nothing is decoded or encoded again, so each file holds a packet's bytes as the
  // container stores them. The command's output is dropped; if ffmpeg fails, the caller sees too
  // few packets.
  ShellOutput("ffmpeg -nostdin -v error -i '" + video + "' -c copy -f image2 '" + folder + "/%05d.jpg' 2>&1");
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path());
  // A directory is listed in no particular order. The five-digit, zero-padded names make sorting
  // by text the same as sorting by packet number.
  std::sort(names.begin(), names.end());
  std::vector<std::vector<std::uint8_t>> packets;
  for (const auto& name : names) packets.push_back(kesto::testing::ReadWholeFile(name));
  return packets;
}

// Start is in seconds of the clip, not of the recorder's clock; the recorder's time is in the
// title.
struct Chapter {
  double Start;
  std::string Title;
};

// Asks ffprobe for one line per chapter, start first and title second, and splits it. A video
// without chapters prints nothing and gives an empty list.
std::vector<Chapter> Chapters(const std::string& video) {
  std::istringstream lines(ShellOutput("ffprobe -v error -show_entries chapter=start_time:chapter_tags=title "
                                       "-of csv=p=0 '" + video + "'"));
  std::vector<Chapter> chapters;
  for (std::string line; std::getline(lines, line);) {
    // Only the first comma separates: "3.003000,2025/01/01 00:30:02" becomes 3.003 and the rest of
    // the line. A line without a comma is no chapter and is passed over.
    const auto comma = line.find(',');
    if (comma != std::string::npos) chapters.push_back({std::stod(line.substr(0, comma)), line.substr(comma + 1)});
  }
  return chapters;
}

// Both times are seconds of the clip, and the text is the first line of the entry.
struct Subtitle {
  double Start, End;
  std::string Text;
};

// The first subtitle track as ffmpeg decodes it, its markup left out.
std::vector<Subtitle> Subtitles(const std::string& video) {
  // Error messages are thrown away so that they cannot mix with the text matched below. If the
  // video has no subtitle track, ffmpeg prints no entries and the result is empty.
  const std::string srt = ShellOutput("ffmpeg -nostdin -v error -i '" + video + "' -map 0:s:0 -f srt - 2>/dev/null");
  // Groups 1 to 4 are the start as hours, minutes, seconds and milliseconds, 5 to 8 the end in the
  // same order, and 9 the line of text below. The entry's running number is not matched, so it is
  // skipped over.
  const std::regex entry(R"((\d+):(\d+):(\d+),(\d+) --> (\d+):(\d+):(\d+),(\d+)\n([^\n]*)\n)");
  // The argument at is the group holding the hours; the three after it follow in order.
  // "00:00:01,500" gives 0 + 0 + 1 + 500 / 1000.0 = 1.5.
  const auto seconds = [](const std::smatch& m, int at) {
    return std::stoi(m[at]) * 3600 + std::stoi(m[at + 1]) * 60 + std::stoi(m[at + 2]) + std::stoi(m[at + 3]) / 1000.0;
  };
  std::vector<Subtitle> subtitles;
  for (auto it = std::sregex_iterator(srt.begin(), srt.end(), entry); it != std::sregex_iterator(); ++it) {
    // Players' tags such as a font element are cut out, so that the text can be compared with the
    // plain date and time.
    subtitles.push_back({seconds(*it, 1), seconds(*it, 5), std::regex_replace((*it)[9].str(), std::regex("<[^>]*>"), "")});
  }
  return subtitles;
}

// Names beginning with a dot are listed too, so a temporary file left behind makes a comparison
// with the expected names fail. Sorting makes the result comparable, as the directory's own order
// is not fixed.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Only the nine permission bits are kept; the file type and the sticky and set-id bits are
  // masked off. If stat failed, the zeroed structure yields 0, and the expectation above has
  // already failed the test.
  return st.st_mode & 0777;
}

// Ten seconds before a new year, so a step of 10 s changes every part of the date and time from
// the second up to the year, and a wrong carry shows.
const sys_seconds Base = sys_days{2024y / 12 / 31} + 23h + 59min + 50s;

// Thirteen frames in two data files of six slots, the index offering a
// seventh slot in the second file that was never written:
//   0-2   Base + 0, 1, 2 s
//   3     wrong magic                       bad
//   4     Base + 4 s, no JPEG data          bad
//   5     Base + 5 s, data past the file end  unreadable (last slot of file 0)
//   6     Base + 10 s = 2025-01-01 00:00:00
//   7     Base - 100 s                      the timeline goes back 110 s
//   8     month 13                          good picture, impossible stamp
//   9     Base - 99 s
//   10-11 Base + 3501, 3502 s               a gap of an hour
//   12    header beyond the file            unreadable
class BrokenRecording : public ::testing::Test {
 protected:
  // Builds twelve sound frames first and then damages four of them, one field each, so that every
  // verdict in the tests has a single cause. The offset 0 of frame 8 only matters for its day and
  // time, as its month is overwritten.
  void SetUp() override {
    const int offsets[] = {0, 1, 2, 3, 4, 5, 10, -100, 0, -99, 3501, 3502};
    for (int frame = 0; frame < 12; ++frame) {
      SlotSpec slot;
      slot.Stamp = StampAt(Base + seconds{offsets[frame]});
      slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(160, 120, frame));
      frames_.push_back(slot);
    }
    // The other fields of frame 3 stay valid, its stamp of Base + 3 s included, so a command that
    // used the stamp without looking at the magic would give itself away.
    frames_[3].Magic = 0xD8FF;
    frames_[4].Jpeg.clear();
    // The header claims 60000 bytes while the real picture stays in place. Frame 5 has to be the
    // last slot of its file: behind an earlier slot the following ones could supply the bytes, and
    // the read might succeed.
    frames_[5].JpegLength = 60000;
    frames_[8].Stamp.Month = 13;
    // Six slots go into each file, and the final 1 makes the index offer one slot more than was
    // written. That is why the tests speak of 13 frames while the fixture holds 12.
    ASSERT_TRUE(testing::WriteRecording(folder_.Path(), frames_, 6, 1));
  }

  std::vector<std::uint8_t> Jpeg(int frame) const { return frames_[static_cast<std::size_t>(frame)].Jpeg; }
  // Encodes the slot as the writer does and lets the recording code read the header back, which
  // gives the start of the file name that extract uses: "241231_235810_" for frame 7. As both
  // sides share that code, the extract test also compares two names with fixed text.
  std::string BaseName(int frame) const {
    const auto bytes = writer::EncodeSlot(frames_[static_cast<std::size_t>(frame)]);
    return recording::FrameStamp::From(recording::SlotHeader::Parse(bytes.data())).BaseName;
  }

  // Frames with a whole picture. Frame 8 belongs here in spite of its month, because a stamp that
  // is no date does not make the picture bad.
  static constexpr int GoodFrames[] = {0, 1, 2, 6, 7, 8, 9, 10, 11};

  // The recording has a folder to itself, since RunTag leaves its captured output files in the
  // scratch folder it is given.
  TempFolder folder_;
  TempFolder scratch_;
  std::vector<SlotSpec> frames_;
};

TEST_F(BrokenRecording, VerifyReportsEveryKindOfFrameAndEveryBreak) {
  const Outcome json = RunTag(scratch_, {"verify", folder_.Path(), "--json"});
  // Damaged frames alone are enough for exit 1. Standard error stays empty, because what verify
  // finds belongs to the report and is not a failure to run.
  EXPECT_EQ(json.Exit, 1);
  EXPECT_EQ(json.Err, "");
  // A script reads one line per answer, so there must be exactly one newline, however many
  // problems are listed.
  ASSERT_EQ(std::count(json.Out.begin(), json.Out.end(), '\n'), 1) << json.Out;
  // Values are compared as raw JSON text: numbers bare, strings in quotes. Good, bad and
  // unreadable add up to the total, 9 + 2 + 2 = 13; the impossible stamp is counted beside them,
  // as frame 8 is already among the good ones.
  const std::pair<const char*, std::string> expected[] = {
      {"result", Quoted("indexed")},
      {"total_frames", "13"},
      {"good", "9"},
      {"good_frames", Quoted("0-2, 6-11")},
      {"bad", "2"},
      {"bad_frames", Quoted("3-4")},
      {"unreadable", "2"},
      {"unreadable_frames", Quoted("5, 12")},
      {"impossible_stamps", "1"},
      {"impossible_stamp_frames", Quoted("8")},
      {"gap_seconds", "10"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Member(json.Out, key), value) << key;
  // First and last go by position in the recording, not by time: frame 7 has the earliest stamp,
  // yet frame 0 is reported. Frame 12 has no readable header, so the last stamp is that of frame
  // 11.
  EXPECT_NE(json.Out.find("\"first\":{\"frame\":0,\"stamp\":\"2024-12-31T23:59:50\"}"), std::string::npos) << json.Out;
  EXPECT_NE(json.Out.find("\"last\":{\"frame\":11,\"stamp\":\"2025-01-01T00:58:12\"}"), std::string::npos) << json.Out;
  // Frame 8 has no usable stamp, so frame 9 is compared with frame 7, one second earlier, and
  // makes no break. The step from 23:58:11 to 00:58:11 is 3600 s. The 5 s between frames 5 and 6
  // stay under the default limit of 10 s.
  EXPECT_NE(json.Out.find("\"breaks\":[{\"kind\":\"backwards\",\"from_frame\":6,\"to_frame\":7,"
                          "\"from_stamp\":\"2025-01-01T00:00:00\",\"to_stamp\":\"2024-12-31T23:58:10\",\"seconds\":-110},"
                          "{\"kind\":\"gap\",\"from_frame\":9,\"to_frame\":10,\"from_stamp\":\"2024-12-31T23:58:11\","
                          "\"to_stamp\":\"2025-01-01T00:58:11\",\"seconds\":3600}]"),
            std::string::npos)
      << json.Out;
  // Each problem names the data file and slot.
  for (const char* problem : {"record_0.tag: slot 3\",\"problem\":\"not a frame slot (magic 0xD8FF)",
                              "record_0.tag: slot 4\",\"problem\":\"holds no JPEG data",
                              "record_0.tag: slot 5\",\"problem\":\"cannot read its 60000 JPEG bytes",
                              "record_1.tag: slot 6\",\"problem\":\"cannot read the slot header"}) {
    // Each text starts in the middle of one JSON member and runs into the next, so it also proves
    // that place and problem belong to the same entry. Slots count from 0 in each file: frame 12
    // is slot 6 of the second file.
    EXPECT_NE(json.Out.find(problem), std::string::npos) << problem;
  }

  // Naming one data file of an indexed recording reports on the whole of it: the second file is
  // given here, and frame 0 of the first is still the first stamp.
  const Outcome text = RunTag(scratch_, {"verify", folder_ / "record_1.tag"});
  EXPECT_EQ(text.Exit, 1);
  for (const char* line : {"first stamp: 2024-12-31 23:59:50 (frame 0)\n", "last stamp:  2025-01-01 00:58:12 (frame 11)\n",
                           "good: 9 frames (0-2, 6-11)\n", "bad: 2 frames (3-4)\n", "unreadable: 2 frames (5, 12)\n",
                           "impossible stamps: 1 frame (8)\n",
                           "  frames 6 to 7: back 1 min 50 s (2025-01-01 00:00:00 to 2024-12-31 23:58:10)\n",
                           "  frames 9 to 10: gap of 1 h 00 min 00 s (2024-12-31 23:58:11 to 2025-01-01 00:58:11)\n"}) {
    EXPECT_NE(text.Out.find(line), std::string::npos) << line << text.Out;
  }

  // Gaps count when longer than the threshold: the hour is none at 3600 s,
  // and the 5 s step from frame 5 to 6 is one at 4 s.
  const Outcome wide = RunTag(scratch_, {"verify", folder_.Path(), "--json", "--gap", "3600"});
  // The limit itself is not exceeded: 3600 is not more than 3600. A step back is reported whatever
  // the limit is.
  EXPECT_EQ(wide.Out.find("\"kind\":\"gap\""), std::string::npos) << wide.Out;
  EXPECT_NE(wide.Out.find("\"kind\":\"backwards\""), std::string::npos) << wide.Out;
  const Outcome narrow = RunTag(scratch_, {"verify", folder_.Path(), "--gap", "4", "--json"});
  // The list has to begin with this break, which shows that the shorter steps before it, of 1, 1,
  // 2 and 1 s, are not listed. It also shows that frame 5 takes part with its stamp although its
  // picture cannot be read.
  EXPECT_NE(narrow.Out.find("\"breaks\":[{\"kind\":\"gap\",\"from_frame\":5,\"to_frame\":6,"), std::string::npos)
      << narrow.Out;
}

TEST(Verify, AGoodRecordingPassesAndNoRecordingFails) {
  TempFolder folder, scratch;
  std::vector<SlotSpec> frames(5);
  for (int i = 0; i < 5; ++i) {
    frames[static_cast<std::size_t>(i)].Stamp = StampAt(Base + seconds{i});
    frames[static_cast<std::size_t>(i)].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, i));
  }
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 3));
  const Outcome run = RunTag(scratch, {"verify", folder.Path()});
  EXPECT_EQ(run.Exit, 0) << run.Out;
  EXPECT_NE(run.Out.find("good: 5 frames (0-4)\nincomplete: 0 frames\nbad: 0 frames\nunreadable: 0 frames\n"),
            std::string::npos)
      << run.Out;
  EXPECT_NE(run.Out.find("timeline breaks (backwards, or gaps over 10 s): 0\n"), std::string::npos) << run.Out;

  const Outcome none = RunTag(scratch, {"verify", scratch / "nothing.tag", "--json"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_EQ(none.Err, "kesto-tag: " + (scratch / "nothing.tag") + ": cannot read it: No such file or directory\n");
  EXPECT_EQ(Member(none.Out, "result"), Quoted("unknown"));

  // An index that offers no frame: nothing was checked, which is no pass.
  TempFolder empty;
  ASSERT_TRUE(testing::WriteRecording(empty.Path(), {}, 3));
  const Outcome nothing = RunTag(scratch, {"verify", empty.Path()});
  EXPECT_EQ(nothing.Exit, 1);
  EXPECT_NE(nothing.Out.find("good: 0 frames\n"), std::string::npos) << nothing.Out;
  EXPECT_EQ(nothing.Err, "kesto-tag: " + empty.Path() + ": nothing checked: the recording has no frames\n");
  const Outcome nothingJson = RunTag(scratch, {"verify", empty.Path(), "--json"});
  EXPECT_EQ(nothingJson.Exit, 1);
  EXPECT_EQ(Member(nothingJson.Out, "total_frames"), "0");
  EXPECT_EQ(Member(nothingJson.Out, "error"), Quoted(empty.Path() + ": nothing checked: the recording has no frames"));
}

TEST_F(BrokenRecording, FindTakesTheFirstFrameInTheRecordingsOrder) {
  // Frame and After are text because they are compared with the raw JSON members. After is the
  // found stamp minus the asked time: 3501 - 11 = 3490 for the case following the step back.
  const struct {
    sys_seconds Asked;
    const char* Frame;
    const char* After;
  } cases[] = {
      {Base - 1000s, "0", "1000"},  // before everything: the first frame
      {Base, "0", "0"},
      {Base + 3s, "4", "1"},        // frame 3 is bad, frame 4's header is fine
      {Base + 6s, "6", "4"},
      {Base + 10s, "6", "0"},       // across the new year
      {Base + 11s, "10", "3490"},   // after the step back, the first later one
      {Base + 3502s, "11", "0"},
  };
  // Trying each moment separately with a trace keeps one wrong case from hiding the others, and
  // the trace names the time asked for.
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.Asked));
    const Outcome run = RunTag(scratch_, {"find", folder_.Path(), Text(c.Asked), "--json"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "frame"), c.Frame);
    EXPECT_EQ(Member(run.Out, "seconds_after"), c.After);
    // Without --sorted the search makes no assumption about order and reads the headers one after
    // another.
    EXPECT_EQ(Member(run.Out, "search"), Quoted("walk"));
  }
  const Outcome text = RunTag(scratch_, {"find", folder_.Path(), "2024-12-31 23:59:56"});
  EXPECT_EQ(text.Out, "frame 6: 2025-01-01 00:00:00, 4 s after 2024-12-31 23:59:56\n");

  // One second after the stamp of frame 11, the latest in the recording, so there is nothing to
  // find. In text form the standard output stays empty and the reason is the only message.
  const Outcome missing = RunTag(scratch_, {"find", folder_.Path(), "2025-01-01 00:58:13"});
  EXPECT_EQ(missing.Exit, 1);
  EXPECT_EQ(missing.Out, "");
  EXPECT_EQ(missing.Err,
            "kesto-tag: " + folder_.Path() + ": no frame is stamped at or after 2025-01-01 00:58:13\n");
  // A script still gets its one answer.
  const Outcome none = RunTag(scratch_, {"find", folder_.Path(), "2025-01-01T00:58:13", "--json"});
  EXPECT_EQ(none.Exit, 1);
  EXPECT_EQ(std::count(none.Out.begin(), none.Out.end(), '\n'), 1) << none.Out;
  // The frame is the bare JSON null, not the word in quotes, and the asked time is given back in
  // the form with 'T' whatever form the command line used.
  EXPECT_EQ(Member(none.Out, "frame"), "null");
  EXPECT_EQ(Member(none.Out, "time"), Quoted("2025-01-01T00:58:13"));
}

TEST_F(BrokenRecording, TheThreeTimeFormsFindTheSameFrame) {
  for (const char* time : {"2024-12-31 23:59:56", "2024/12/31 23:59:56", "2024-12-31T23:59:56"}) {
    SCOPED_TRACE(time);
    const Outcome run = RunTag(scratch_, {"find", folder_.Path(), time, "--json"});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "frame"), "6");
    EXPECT_EQ(Member(run.Out, "stamp"), Quoted("2025-01-01T00:00:00"));
    const Outcome extract =
        RunTag(scratch_, {"extract", folder_.Path(), "--from", time, "--dir", scratch_ / time, "--json"});
    EXPECT_EQ(Member(extract.Out, "from"), "6") << extract.Out;
  }
  for (const char* wrong : {"2024/12-31 23:59:56", "2024-12-31t23:59:56", "2024-12-31  23:59:5"}) {
    EXPECT_EQ(RunTag(scratch_, {"find", folder_.Path(), wrong}).Exit, 2) << wrong;
  }
}

TEST_F(BrokenRecording, FrameTellsBadAndOutOfRangeFrames) {
  // Frame 4 is bad for want of a picture, but its header is sound, so its stamp is still reported
  // beside the verdict.
  const Outcome empty = RunTag(scratch_, {"frame", folder_.Path(), "4", "--json"});
  EXPECT_EQ(empty.Exit, 1);
  EXPECT_EQ(Member(empty.Out, "status"), Quoted("bad"));
  EXPECT_EQ(Member(empty.Out, "stamp"), Quoted("2024-12-31T23:59:54"));
  EXPECT_NE(empty.Err.find("record_0.tag: slot 4: holds no JPEG data"), std::string::npos) << empty.Err;
  const Outcome beyond = RunTag(scratch_, {"frame", folder_.Path(), "999999"});
  EXPECT_EQ(beyond.Exit, 1);
  // The answer is read as JSON although --json was not given: frame prints its members either way.
  EXPECT_EQ(Member(beyond.Out, "status"), Quoted("out-of-range"));
}

// The frame a full scan finds: the first one with a valid header and a real
// date stamped at or after moment.
std::optional<int> ScanFor(const std::vector<std::optional<sys_seconds>>& stamps, sys_seconds moment) {
  // The reference that find is measured against, kept simple on purpose. Frames without a usable
  // stamp are empty entries and never match. The result is the first match by position, which
  // after a step back need not be the one nearest in time; no match gives an empty optional.
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    if (stamps[i] && *stamps[i] >= moment) return static_cast<int>(i);
  }
  return std::nullopt;
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutput) {
  TempFolder scratch;
  const Outcome help = RunTag(scratch, {"--help"});
  EXPECT_EQ(help.Exit, 0);
  EXPECT_EQ(help.Err, "");
  EXPECT_EQ(help.Out.rfind("usage: kesto-tag COMMAND ARGUMENTS\n", 0), 0u) << help.Out;
  for (const char* command : {"make-sample", "info", "frame", "verify", "find", "extract", "export", "survey"}) {
    EXPECT_NE(help.Out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
  for (const std::vector<std::string>& same : std::vector<std::vector<std::string>>{{"-h"}, {"help"}, {"verify", "--help"}}) {
    const Outcome run = RunTag(scratch, same);
    EXPECT_EQ(run.Exit, 0);
    EXPECT_EQ(run.Out, help.Out);
  }
  const Outcome version = RunTag(scratch, {"--version"});
  EXPECT_EQ(version.Exit, 0);
  EXPECT_EQ(version.Out, "kesto-tag " KESTO_VERSION "\n");
}

// Frames whose slots are fine but whose pictures the window cannot show: a
// frame header scribbled into SOF6, and a 12-bit picture cut short.
TEST(Verify, APictureTheWindowCannotShowIsBadUnlessQuick) {
  TempFolder folder, scratch;
  std::vector<SlotSpec> frames(4);
  for (int i = 0; i < 4; ++i) {
    frames[static_cast<std::size_t>(i)].Stamp = StampAt(Base + seconds{i});
    frames[static_cast<std::size_t>(i)].Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, i));
  }
  // Returns the offset of the frame header's marker in the picture. The optional is dereferenced
  // unchecked, which relies on every encoded picture having such a header.
  const auto frameHeader = [&](int i) {
    return *recording::FindJpegSegment(frames[static_cast<std::size_t>(i)].Jpeg, recording::IsFrameHeaderMarker);
  };
  // The marker is FF followed by its code, so offset + 1 is the code byte. After it come two
  // length bytes, which puts the sample precision at offset + 4, changed for frame 2 below.
  frames[1].Jpeg[frameHeader(1) + 1] = 0xC6;
  frames[2].Jpeg[frameHeader(2) + 4] = 12;
  // Cutting after the change of precision leaves the header in place, as it is near the front, and
  // takes away only the last third of the data.
  frames[2].Jpeg.resize(frames[2].Jpeg.size() * 2 / 3);
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 4));

  const Outcome decoded = RunTag(scratch, {"verify", folder.Path(), "--json"});
  EXPECT_EQ(decoded.Exit, 1);
  EXPECT_EQ(Member(decoded.Out, "bad_frames"), Quoted("1-2"));
  // The answer names the check it made, so that a good result from the slots alone cannot be taken
  // for one from decoded pictures.
  EXPECT_EQ(Member(decoded.Out, "check"), Quoted("picture"));
  EXPECT_NE(decoded.Out.find("record_0.tag: slot 1\",\"problem\":\"its picture cannot be"), std::string::npos)
      << decoded.Out;
  // With --quick the pictures are not decoded, so the same recording passes with all four frames
  // and exit 0.
  const Outcome quick = RunTag(scratch, {"verify", folder.Path(), "--quick", "--json"});
  EXPECT_EQ(quick.Exit, 0) << quick.Out;
  EXPECT_EQ(Member(quick.Out, "good_frames"), Quoted("0-3"));
}

// One verdict everywhere, judged against djpeg: a picture it decodes without
// a word is good, one it decodes with a warning (exit 2) incomplete, one it
// gives up on (exit 1) bad. Frame 1 is cut to a quarter, frame 2 ends in a
// marker no decoder knows, frame 3's slot holds no frame.
TEST(FrameVerdicts, EveryCommandGivesTheVerdictOfAnIndependentDecoder) {
  TempFolder folder, scratch;
  std::vector<SlotSpec> frames(5);
  for (int i = 0; i < 5; ++i) {
    frames[static_cast<std::size_t>(i)].Stamp = StampAt(Base + seconds{i});
    frames[static_cast<std::size_t>(i)].Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, i));
  }
  frames[1].Jpeg.resize(frames[1].Jpeg.size() / 4);
  frames[2].Jpeg.end()[-1] = 0x02;  // FF D9 becomes FF 02
  frames[3].Magic = 0;
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 5));

  // djpeg's verdict on each picture: exit 0 clean, 2 warned, 1 gave up.
  std::vector<std::string> verdicts(5, "bad");  // frame 3 holds no picture to ask about
  for (const int i : {0, 1, 2, 4}) {
    const std::string picture = scratch / ("picture" + std::to_string(i) + ".jpg");
    ASSERT_TRUE(writer::WriteFile(picture, frames[static_cast<std::size_t>(i)].Jpeg));
    const std::string exit = ShellOutput("djpeg -outfile /dev/null '" + picture + "' 2>/dev/null; echo $?");
    verdicts[static_cast<std::size_t>(i)] = exit == "0\n" ? "ok" : exit == "2\n" ? "incomplete" : "bad";
  }
  // The pictures are damaged as meant; the lists below follow from it.
  ASSERT_EQ(verdicts, (std::vector<std::string>{"ok", "incomplete", "bad", "bad", "ok"}));
  const std::string good = "0, 4", incomplete = "1", bad = "2-3";

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::string& verdict = verdicts[static_cast<std::size_t>(i)];
    const Outcome run = RunTag(scratch, {"frame", folder.Path(), std::to_string(i)});
    EXPECT_EQ(Member(run.Out, "status"), Quoted(verdict));
    EXPECT_EQ(run.Exit, verdict == "bad" ? 1 : 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "warning").has_value(), verdict == "incomplete") << run.Out;
    EXPECT_EQ(Member(run.Out, "error").has_value(), verdict == "bad") << run.Out;
  }
  EXPECT_NE(RunTag(scratch, {"frame", folder.Path(), "1"}).Out.find("Premature end of JPEG file"), std::string::npos);
  EXPECT_NE(RunTag(scratch, {"frame", folder.Path(), "2"}).Out.find("Unsupported marker type"), std::string::npos);

  const Outcome verify = RunTag(scratch, {"verify", folder.Path(), "--json"});
  EXPECT_EQ(verify.Exit, 1);
  for (const auto& [key, value] : {std::pair{"good_frames", good}, {"incomplete_frames", incomplete}, {"bad_frames", bad}}) {
    EXPECT_EQ(Member(verify.Out, key), Quoted(value)) << key;
  }
  EXPECT_EQ(Member(verify.Out, "incomplete"), "1");
  EXPECT_NE(verify.Out.find("\"incomplete_problems\":[{\"frame\":1,"), std::string::npos) << verify.Out;
  const Outcome verifyText = RunTag(scratch, {"verify", folder.Path()});
  EXPECT_NE(verifyText.Out.find("good: 2 frames (0, 4)\nincomplete: 1 frame (1)\nbad: 2 frames (2-3)\n"),
            std::string::npos)
      << verifyText.Out;
  const Outcome quick = RunTag(scratch, {"verify", folder.Path(), "--quick"});
  EXPECT_NE(quick.Out.find("check: slots only"), std::string::npos) << quick.Out;

  const Outcome extract = RunTag(scratch, {"extract", folder.Path(), "--dir", scratch / "frames", "--json"});
  EXPECT_EQ(extract.Exit, 0) << extract.Err;
  EXPECT_EQ(Member(extract.Out, "written_frames"), Quoted("0-1, 4"));
  EXPECT_EQ(Member(extract.Out, "skipped_frames"), Quoted("2-3"));
  EXPECT_EQ(Member(extract.Out, "incomplete_frames"), Quoted("1"));

  // The video holds the rest; the two left out make it a failure.
  const Outcome exported = RunTag(scratch, {"export", folder.Path(), scratch / "clip.mkv", "--json"});
  EXPECT_EQ(exported.Exit, 1);
  EXPECT_EQ(exported.Err, "kesto-tag: " + (scratch / "clip.mkv") +
                              ": 2 frames of 0 to 4 left out (bad, unreadable or not fit for the video); 3 written\n");
  EXPECT_EQ(Member(exported.Out, "frames"), "3");
  EXPECT_EQ(Member(exported.Out, "skipped_frames"), Quoted("2-3"));
  EXPECT_EQ(Member(exported.Out, "incomplete_frames"), Quoted("1"));
}

// Names come from outside: the terminal must not obey them and JSON must
// stay JSON.
TEST(Names, AreEscapedOnTheTerminalAndInJson) {
  TempFolder scratch;
  const std::string hostile = scratch / "a\x1b[31m\nb\xff\xfe.tag";
  const Outcome text = RunTag(scratch, {"verify", hostile});
  EXPECT_EQ(text.Exit, 1);
  EXPECT_EQ(text.Err, "kesto-tag: " + (scratch / "a\\x1B[31m\\x0Ab\\xFF\\xFE.tag") +
                          ": cannot read it: No such file or directory\n");
  const Outcome json = RunTag(scratch, {"verify", hostile, "--json"});
  EXPECT_EQ(std::count(json.Out.begin(), json.Out.end(), '\n'), 1) << json.Out;
  EXPECT_EQ(Member(json.Out, "path"), Quoted(scratch / "a\\u001b[31m\\nb\\udcff\\udcfe.tag"));
  // A backslash is printed as it is on the terminal, and escaped in JSON.
  const std::string slashed = scratch / "back\\slash.tag";
  EXPECT_EQ(RunTag(scratch, {"verify", slashed}).Err,
            "kesto-tag: " + slashed + ": cannot read it: No such file or directory\n");
  EXPECT_EQ(Member(RunTag(scratch, {"verify", slashed, "--json"}).Out, "path"), Quoted(scratch / "back\\\\slash.tag"));
}

// A folder whose name is not UTF-8 is named in JSON so that the name's
// bytes come back: each stray byte XX as "\udcXX", as Python's os.fsdecode
// reads it.
TEST(Names, ThatAreNotUtf8StillNameTheirFilesInJson) {
  TempFolder scratch;
  const std::string folder = scratch / "rec\xff\xc3\xa9\xe2\x82/";
  std::filesystem::create_directory(folder);
  std::vector<SlotSpec> frames(2);
  for (auto& frame : frames) frame.Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
  ASSERT_TRUE(testing::WriteRecording(folder, frames, 2));
  const Outcome info = RunTag(scratch, {"info", folder + "record_0.tag", "--json"});
  EXPECT_EQ(info.Exit, 0) << info.Err;
  const auto path = Member(info.Out, "path");
  ASSERT_TRUE(path.has_value()) << info.Out;
  EXPECT_EQ(*path, Quoted(scratch / "rec\\udcff\xc3\xa9\\udce2\\udc82/record_0.tag"));
  // Read back as documented, it opens the recording.
  std::string back = path->substr(1, path->size() - 2);
  for (std::size_t at; (at = back.find("\\udc")) != std::string::npos;) {
    back.replace(at, 6, 1, static_cast<char>(std::stoi(back.substr(at + 4, 2), nullptr, 16)));
  }
  EXPECT_EQ(back, folder + "record_0.tag");
  EXPECT_EQ(Member(RunTag(scratch, {"info", back}).Out, "total_frames"), "2");
}

// A lone data file whose first slot claims a slot size of one byte: its
// frames are capped as an index caps a file's, and whatever the commands
// find wrong with them, they keep ranges, counts and the first problems
// only, so their peak memory stays near that of a one-frame recording.
TEST(TinySlotSize, FramesAreCappedAndMemoryStaysBounded) {
  TempFolder folder, small, scratch;
  std::vector<SlotSpec> first(1);
  first[0].Stamp = StampAt(Base);
  first[0].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
  // The same frame in a slot of ordinary size, to measure against. It is written before the slot
  // size is changed, since both files come from the same vector.
  ASSERT_TRUE(writer::WriteDataFile(small / "clip.tag", first));
  first[0].SlotSize = 1;
  const std::string tiny = folder / "clip.tag";
  ASSERT_TRUE(writer::WriteDataFile(tiny, first));
  // The file is stretched to 4 MiB with zeros. At one byte a slot that would offer about four
  // million frames, far more than the single one written; the count expected below is the cap
  // instead.
  std::filesystem::resize_file(tiny, 4u << 20);

  const Outcome info = RunTag(scratch, {"info", tiny});
  EXPECT_EQ(Member(info.Out, "total_frames"), std::to_string(recording::MaxSlotsPerFile));

  // Runs the tool and returns only its peak memory. The exit status is deliberately not looked at,
  // as verify fails on the stretched file with its many bad frames.
  const auto peakKb = [&](std::vector<std::string> arguments) {
    kesto::testing::ChildProcess tag = testing::StartTag(scratch, std::move(arguments));
    return tag.Wait().PeakKb;
  };
  // Each command against itself on the one-frame file: export loads the
  // video libraries, which cost more than any list.
  const std::vector<std::vector<std::string>> commands = {
      {"verify", "--json"}, {"verify", "--quick"}, {"extract", "--dir", "frames", "--json"}, {"export", "clip.mkv"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(::testing::PrintToString(command));
    // Puts the recording right after the command's name, where it is expected, and turns the
    // placeholder words into paths below the scratch folder. The prefix keeps the two runs apart:
    // with one shared name the second would find the first one's files there and refuse to replace
    // them.
    const auto run = [&](const std::string& path, const std::string& out) {
      std::vector<std::string> arguments = command;
      arguments.insert(arguments.begin() + 1, path);
      for (auto& word : arguments) {
        if (word == "frames" || word == "clip.mkv") word = scratch / (out + word);
      }
      return peakKb(arguments);
    };
    const long tinyKb = run(tiny, "tiny-");
    const long smallKb = run(small / "clip.tag", "small-");
    // AddressSanitizer's own memory grows with the work done, not with what
    // the program keeps: the bound means nothing there.
    if (!kesto::testing::UnderAddressSanitizer) {
      // The margin is 16 * 1024 KB, that is 16 MiB over the one-frame run, whatever number of
      // frames the file claims.
      EXPECT_LT(tinyKb, smallKb + 16 * 1024);
    }
  }

  const Outcome verify = RunTag(scratch, {"verify", tiny, "--json"});
  EXPECT_EQ(Member(verify.Out, "good"), "1");
  // One frame is good and 1000 problems are listed in full; the remaining bad frames appear only
  // as this number.
  EXPECT_EQ(Member(verify.Out, "more_problems"), std::to_string(recording::MaxSlotsPerFile - 1 - 1000));
}

TEST(Find, AgreesWithAFullScanOnRandomTimelines) {
  // A fixed seed, and remainders instead of the library's distributions, give the same timelines
  // on every run and platform, so a failing round can be repeated.
  std::mt19937 random(2024);
  TempFolder scratch;
  const auto tinyJpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0), 30);
  int sortedChecks = 0;
  for (int round = 0; round < 24; ++round) {
    // Rounds 0, 3, 6 and so on never step back. Only these may be searched with --sorted and be
    // expected to use halving.
    const bool inOrder = round % 3 == 0;
    TempFolder folder;
    const std::size_t count = 20 + random() % 180;
    std::vector<SlotSpec> frames(count);
    std::vector<std::optional<sys_seconds>> stamps(count);
    sys_seconds now = Base;
    for (std::size_t i = 0; i < count; ++i) {
      // One roll decides both the step and the damage. Below 10 the clock goes back unless the
      // round is in order, below 16 it may jump far ahead, otherwise it moves 0 to 2 s. Steps of 0
      // give equal stamps, for which the first frame must be found.
      const unsigned roll = random() % 100;
      if (!inOrder && roll < 10) now -= seconds{random() % 4000};
      else if (roll < 16) now += seconds{random() % 5000};
      else now += seconds{random() % 3};
      frames[i].Stamp = StampAt(now);
      frames[i].Jpeg = tinyJpeg;
      stamps[i] = now;
      // About five frames in a hundred lose their magic and four get a day that does not exist.
      // The reference entry is emptied at the same time, which keeps both views of the recording
      // in step; the clock has moved on all the same.
      if (roll >= 95) {
        frames[i].Magic = 0x1234;  // bad: no stamp
        stamps[i].reset();
      } else if (roll >= 91) {
        frames[i].Stamp.Day = 32;  // impossible: no stamp
        stamps[i].reset();
      }
    }
    // A third of the frames plus one goes into each file, so the recording always spans three: 20
    // frames make files of 7, 7 and 6.
    ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, static_cast<std::uint32_t>(1 + count / 3)));
    for (int query = 0; query < 6; ++query) {
      const auto& some = stamps[random() % count];
      // A shift of -2 to +2 s around a real stamp gives exact hits, moments between stamps and,
      // near the end, moments after the last one. If the chosen frame has no stamp, the time of
      // the last frame is used.
      const sys_seconds moment = some.value_or(now) + seconds{static_cast<int>(random() % 5) - 2};
      const auto expected = ScanFor(stamps, moment);
      SCOPED_TRACE(std::to_string(round) + " " + Text(moment));
      const Outcome walk = RunTag(scratch, {"find", folder.Path(), Text(moment), "--json"});
      // When the scan finds nothing either, exit 1 is all there is to check.
      if (!expected) {
        EXPECT_EQ(walk.Exit, 1);
        continue;
      }
      ASSERT_EQ(walk.Exit, 0) << walk.Err;
      EXPECT_EQ(Member(walk.Out, "frame"), std::to_string(*expected));
      EXPECT_EQ(Member(walk.Out, "stamp"), Quoted(Text(*stamps[static_cast<std::size_t>(*expected)], 'T')));
      // The walk starts at frame 0 and stops at its answer, so finding frame 7 costs 8 headers.
      // Fewer would mean frames were skipped, more that it read on for nothing.
      EXPECT_EQ(Member(walk.Out, "headers_read"), std::to_string(*expected + 1));
      if (!inOrder) continue;
      const Outcome halving = RunTag(scratch, {"find", folder.Path(), Text(moment), "--sorted", "--json"});
      EXPECT_EQ(Member(halving.Out, "frame"), std::to_string(*expected));
      EXPECT_EQ(Member(halving.Out, "search"), Quoted("binary"));
      // Halving up to 199 frames takes about eight steps; the limit of 40 leaves room for frames
      // without a usable stamp. A missing member counts as 999 and fails.
      EXPECT_LE(std::stoi(Member(halving.Out, "headers_read").value_or("999")), 40) << halving.Out;
      ++sortedChecks;
    }
  }
  // Queries past the end are skipped before the sorted search, so the count makes sure that enough
  // of the 48 possible ones were really compared.
  EXPECT_GT(sortedChecks, 10);
}

TEST_F(BrokenRecording, SortedFindWalksWhenItSeesTheTimelineGoBack) {
  // The recording does step back, although --sorted promises otherwise. The answer must be the
  // same frame 10 that a plain find gives, with the change of method reported.
  const Outcome run = RunTag(scratch_, {"find", folder_.Path(), Text(Base + 11s), "--sorted", "--json"});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Member(run.Out, "frame"), "10");
  EXPECT_EQ(Member(run.Out, "search"), Quoted("binary, fell back to walk"));
}

TEST_F(BrokenRecording, ExtractWritesGoodFramesByteForByte) {
  // The tool inherits this mask, and 0666 without 027 is the 0640 expected below. The old mask is
  // put back right after the run, before any check can leave the test.
  const mode_t old = ::umask(027);
  // Neither folder exists yet, so extract has to create the parent as well.
  const std::string out = scratch_ / "out/deeper";
  const Outcome run = RunTag(scratch_, {"extract", folder_.Path(), "--dir", out, "--json"});
  ::umask(old);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Member(run.Out, "written"), "9");
  EXPECT_EQ(Member(run.Out, "written_frames"), Quoted("0-2, 6-11"));
  EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("3-5, 12"));
  std::vector<std::string> names;
  for (const int frame : GoodFrames) {
    // The frame number in the name keeps two frames of the same second apart.
    const std::string name = BaseName(frame) + "frame" + std::to_string(frame) + ".jpg";
    names.push_back(name);
    EXPECT_EQ(kesto::testing::ReadWholeFile(out + "/" + name), Jpeg(frame)) << name;
    EXPECT_EQ(ModeOf(out + "/" + name), 0640u) << name;
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(Entries(out), names);
  // Names sort by stamp, so frame 7, from 23:58:10, comes before frame 9 and all others. The
  // second name shows that an impossible month is written as it stands in the slot, 13 and all.
  EXPECT_EQ(names.front().substr(0, 20), "241231_235810_frame7");
  EXPECT_TRUE(std::find(names.begin(), names.end(), "241331_235950_frame8.jpg") != names.end());
}

TEST_F(BrokenRecording, ExtractTakesFramesOrTimesAndNeverReplacesAFile) {
  const std::string out = scratch_ / "out";
  // Frames 1 to 6 by number: 1, 2 and 6 are good.
  Outcome run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "1", "--to", "6", "--dir", out});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')), "wrote 3 frames of 1 to 6 into " + out + ": 1-2, 6");
  EXPECT_NE(run.Out.find("  frame 5: " + folder_.Path() + "record_0.tag: slot 5: cannot read its 60000 JPEG bytes\n"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(Entries(out).size(), 3u);

  // By time: the first frame at or after 23:59:51 is 1; the last before the
  // first one after 2025-01-01 00:00:00 (frame 10, in the recording's order) is 9.
  const std::string byTime = scratch_ / "by-time";
  run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "2024-12-31 23:59:51", "--to", "2025-01-01 00:00:00",
                          "--dir", byTime, "--json"});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Member(run.Out, "from"), "1");
  EXPECT_EQ(Member(run.Out, "to"), "9");
  EXPECT_EQ(Member(run.Out, "written_frames"), Quoted("1-2, 6-9"));

  // A folder that holds files is refused, nothing written, unless asked
  // for; then a file already there is reported and kept, the other frames
  // go on, and no temporary file is left.
  const std::string taken = out + "/" + BaseName(7) + "frame7.jpg";
  ASSERT_TRUE(writer::WriteFile(taken, std::vector<std::uint8_t>{1, 2, 3}));
  run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "6", "--dir", out, "--json"});
  EXPECT_EQ(run.Exit, 2);
  EXPECT_EQ(run.Err, "kesto-tag: " + out + " holds files already; give --into-existing to add the pictures to "
                     "them; try 'kesto-tag --help'\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_EQ(Entries(out).size(), 4u);
  run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "6", "--dir", out, "--into-existing", "--json"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + out + ": 2 good frame(s) not written: their files are already there\n");
  EXPECT_EQ(Member(run.Out, "written_frames"), Quoted("8-11"));
  EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("6-7, 12"));
  EXPECT_NE(run.Out.find("{\"frame\":7,\"where\":\"" + taken + "\",\"problem\":\"already exists; not replaced\"}"),
            std::string::npos)
      << run.Out;
  EXPECT_EQ(kesto::testing::ReadWholeFile(taken), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(Entries(out).size(), 8u);
  for (const auto& name : Entries(out)) EXPECT_NE(name[0], '.') << name;

  run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "99", "--dir", scratch_ / "unused"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + folder_.Path() + ": frame 99 is outside 0 to 12\n");
  run = RunTag(scratch_, {"extract", folder_.Path(), "--from", "2030-01-01 00:00:00", "--dir", scratch_ / "unused"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + folder_.Path() + ": no frame is stamped at or after 2030-01-01 00:00:00\n");
  ASSERT_TRUE(writer::WriteFile(scratch_ / "plain", std::vector<std::uint8_t>{1}));
  run = RunTag(scratch_, {"extract", folder_.Path(), "--dir", scratch_ / "plain"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err.rfind("kesto-tag: " + (scratch_ / "plain") + ": cannot create the folder", 0), 0u) << run.Err;
}

// Exports the fixture's frames 0 to 11 to each container and reads them
// back: nine good frames, in order, byte for byte.
TEST_F(BrokenRecording, ExportCopiesTheGoodFramesIntoEachContainer) {
  for (const char* extension : {"mkv", "avi", "mp4"}) {
    SCOPED_TRACE(extension);
    const std::string video = scratch_ / (std::string("clip.") + extension);
    const Outcome run = RunTag(scratch_, {"export", folder_.Path(), "--to", "11", video, "--json"});
    // Written, and a failure all the same: frames of the stretch are not in it.
    ASSERT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(run.Err, "kesto-tag: " + video + ": 3 frames of 0 to 11 left out (bad, unreadable or not fit for the video); 9 written\n");
    EXPECT_EQ(Member(run.Out, "frames"), "9");
    EXPECT_EQ(Member(run.Out, "skipped"), "3");
    EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("3-5"));
    EXPECT_EQ(Member(run.Out, "timing"), Quoted("stamps"));
    EXPECT_EQ(Member(run.Out, "first_stamp"), Quoted("2024-12-31T23:59:50"));

    auto probe = Probe(video);
    EXPECT_EQ(probe["codec_name"], "mjpeg");
    EXPECT_EQ(probe["nb_read_packets"], "9");
    EXPECT_EQ(probe["width"], "160");
    EXPECT_EQ(probe["height"], "120");
    // Frames 0-2 at 0, 1, 2 s; 6 eight seconds on; the step back (7, and 8
    // with no real stamp in the same second) and the hour's gap (10, 11)
    // closed up.
    const std::vector<double> expected = {0, 1, 2, 10, 11, 11.5, 12, 13, 14};
    const auto times = PacketTimes(video, "v:0");
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 0.003) << i;
    if (std::string(extension) == "avi") {
      EXPECT_EQ(probe["TAG:date"], "2024-12-31 23:59:50");  // AVI keeps a date text (ICRD)
    } else {
      EXPECT_NEAR(std::stod(probe["duration"].empty() ? "0" : probe["duration"]), 15, 0.01);
    }
    const auto packets = Packets(video, scratch_);
    ASSERT_EQ(packets.size(), std::size(GoodFrames));
    for (std::size_t i = 0; i < packets.size(); ++i) EXPECT_EQ(packets[i], Jpeg(GoodFrames[i])) << i;
  }
}

TEST(Export, TimesFramesByTheirStampsOrAConstantRate) {
  TempFolder folder, scratch;
  const auto jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 1));
  // Two frames a second for ten seconds.
  std::vector<SlotSpec> frames(20);
  for (int i = 0; i < 20; ++i) {
    // Whole-number division gives two neighbouring frames the same second: 0 and 1 get 0, 18 and
    // 19 get 9.
    frames[static_cast<std::size_t>(i)].Stamp = StampAt(Base + seconds{i / 2});
    frames[static_cast<std::size_t>(i)].Jpeg = jpeg;
  }
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));
  TempFolder sameStamps;
  for (auto& frame : frames) frame.Stamp = StampAt(Base);
  ASSERT_TRUE(testing::WriteRecording(sameStamps.Path(), frames, 20));

  // Times start at 0 with the first exported frame: frames 4 to 7 have the stamps 2, 2, 3, 3 and
  // make a clip of 2 s. At 12.5 frames a second a step is 1 / 12.5 = 0.08 s, and twenty of them
  // last 1.6 s.
  const struct {
    std::string Folder;
    std::vector<std::string> Options;
    double Step;  // seconds between frames
    double Seconds;
  } cases[] = {
      {folder.Path(), {}, 0.5, 10},
      {folder.Path(), {"--fps", "12.5"}, 0.08, 1.6},
      {folder.Path(), {"--from", "4", "--to", "7"}, 0.5, 2},
      {sameStamps.Path(), {}, 0.05, 1},  // twenty frames in one stamped second
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string video = scratch / ("rate" + std::to_string(n++) + ".mkv");
    std::vector<std::string> line = {"export", c.Folder, video};
    line.insert(line.end(), c.Options.begin(), c.Options.end());
    const Outcome run = RunTag(scratch, line);
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const auto times = PacketTimes(video, "v:0");
    ASSERT_FALSE(times.empty()) << video;
    for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], static_cast<double>(i) * c.Step, 0.003) << video;
    auto probe = Probe(video);
    EXPECT_NEAR(std::stod(probe["duration"].empty() ? "0" : probe["duration"]), c.Seconds, 0.01) << video;
  }
  ::setenv("TZ", "UTC0", 1);
  const Outcome text = RunTag(scratch, {"export", folder.Path(), scratch / "text.avi"});
  ::unsetenv("TZ");
  // The zone is set for this run only, as the last line depends on it: with UTC0 the creation time
  // equals the recording start on whatever machine the test runs.
  EXPECT_EQ(text.Out,
            "wrote " + (scratch / "text.avi") + ": 20 frames of 0 to 19 as MJPEG, copied, 10 s\n"
            "picture: 64x48, the first frame's\n"
            "timing: from the stamps, breaks (backwards, or gaps over 10 s) closed up\n"
            "breaks crossed: 0\n"
            "time track: none (AVI carries none)\n"
            "recording start: 2024-12-31 23:59:50\n"
            "creation time: 2024-12-31T23:59:50Z (the start read as local time, UTC+00:00)\n");
}

// What people export clips for: the recorder's time kept in the file. A
// recording with a two-hour gap and a damaged frame, exported in a zone
// east of UTC, read back by ffprobe and ffmpeg.
class TimedRecording : public ::testing::Test {
 protected:
  // The zone is set in the test's own environment and inherited by each tool it starts. It goes in
  // last, after the recording is written.
  void SetUp() override {
    // Stamped seconds after Start: three frames, three (the middle one
    // damaged), two; two hours later two and one.
    const int offsets[] = {0, 0, 0, 1, 1, 1, 2, 2, 7202, 7202, 7203};
    for (std::size_t frame = 0; frame < std::size(offsets); ++frame) {
      SlotSpec slot;
      slot.Stamp = StampAt(Start + seconds{offsets[frame]});
      slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, static_cast<int>(frame)));
      frames_.push_back(slot);
    }
    frames_[4].Magic = 0xD8FF;
    ASSERT_TRUE(testing::WriteRecording(folder_.Path(), frames_, 20));
    ::setenv("TZ", "JST-9", 1);  // nine hours east of UTC, without the zone files
  }
  void TearDown() override { ::unsetenv("TZ"); }

  // The frames written, their times in the clip and their stamps as the
  // window shows them.
  static constexpr int Written[] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 10};
  static constexpr double Times[] = {0, 1.0 / 3, 2.0 / 3, 1, 1.5, 2, 2.5, 3, 3.5, 4};
  // The date has slashes here, as drawn in the picture and used in subtitles and chapter titles,
  // while the command line's answers use dashes.
  std::string Shown(int frame) const {
    const SlotStamp& s = frames_[static_cast<std::size_t>(frame)].Stamp;
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", 2000 + s.Year, s.Month, s.Day, s.Hour, s.Minute,
                  s.Second);
    return text;
  }

  // Compares the clip's times with the table above. A wrong number of packets ends only this
  // helper; the calling test goes on with its other checks.
  void ExpectVideoTimes(const std::string& video) {
    const auto times = PacketTimes(video, "v:0");
    std::vector<double> sorted = times;  // H.264 packets come in decoding order
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), std::size(Times));
    for (std::size_t i = 0; i < sorted.size(); ++i) EXPECT_NEAR(sorted[i], Times[i], 0.003) << i;
  }

  // Late enough in the evening for the two-hour gap to run into the next year, so the second
  // chapter has a different date in every part.
  const sys_seconds Start = sys_days{2024y / 12 / 31} + 22h + 30min;
  TempFolder folder_, scratch_;
  std::vector<SlotSpec> frames_;
};

TEST_F(TimedRecording, ExportKeepsEachFramesTimeChaptersAndCreationTime) {
  for (const char* extension : {"mkv", "mp4"}) {
    SCOPED_TRACE(extension);
    const std::string video = scratch_ / (std::string("clip.") + extension);
    const Outcome run = RunTag(scratch_, {"export", folder_.Path(), video, "--json"});
    ASSERT_EQ(run.Exit, 1) << run.Err;  // frame 4 left out
    EXPECT_EQ(Member(run.Out, "frames"), "10");
    EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("4"));
    EXPECT_EQ(Member(run.Out, "time_track"), "true");
    EXPECT_EQ(Member(run.Out, "creation_time"), Quoted("2024-12-31T13:30:00Z"));
    EXPECT_EQ(Member(run.Out, "utc_offset"), Quoted("+09:00"));
    EXPECT_NE(run.Out.find(R"("breaks":[{"kind":"gap","from_frame":7,"to_frame":8,"from_stamp":"2024-12-31T22:30:02",)"
                           R"("to_stamp":"2025-01-01T00:30:02","seconds":7200}])"),
              std::string::npos)
        << run.Out;

    ExpectVideoTimes(video);
    auto probe = Probe(video);
    EXPECT_EQ(probe["TAG:creation_time"], "2024-12-31T13:30:00.000000Z");

    const auto chapters = Chapters(video);
    ASSERT_EQ(chapters.size(), 2u);
    EXPECT_NEAR(chapters[0].Start, 0, 0.001);
    EXPECT_EQ(chapters[0].Title, "2024/12/31 22:30:00");
    EXPECT_NEAR(chapters[1].Start, 3, 0.003);
    EXPECT_EQ(chapters[1].Title, "2025/01/01 00:30:02");

    // One text per frame, lasting until the next frame: its time and
    // number, and on the first after the two hours closed up, that.
    const auto subtitles = Subtitles(video);
    ASSERT_EQ(subtitles.size(), std::size(Written));
    for (std::size_t i = 0; i < subtitles.size(); ++i) {
      const std::string number = "  #" + std::to_string(Written[i]);
      EXPECT_EQ(subtitles[i].Text, Shown(Written[i]) + number + (Written[i] == 8 ? "  跳过 2 小时" : "")) << i;
      EXPECT_NEAR(subtitles[i].Start, Times[i], 0.003) << i;
      EXPECT_NEAR(subtitles[i].End, i + 1 < subtitles.size() ? Times[i + 1] : 5, 0.003) << i;
    }
  }

  // Left out on request; AVI carries none and has no chapters.
  for (const auto& [name, options] : {std::pair{"bare.mkv", std::vector<std::string>{"--no-time-track"}},
                                      std::pair{"clip.avi", std::vector<std::string>{}}}) {
    const std::string video = scratch_ / name;
    std::vector<std::string> line = {"export", folder_.Path(), video, "--json"};
    line.insert(line.end(), options.begin(), options.end());
    const Outcome run = RunTag(scratch_, line);
    ASSERT_EQ(run.Exit, 1) << run.Err;
    EXPECT_EQ(Member(run.Out, "time_track"), "false") << name;
    EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + video + "'"), "video\n")
        << name;
    ExpectVideoTimes(video);
  }
}

// The shareable form: H.264 in yuv420p, the index at the front of an mp4,
// every frame decodes with its own date and time drawn in, and no time
// track shows it twice. By default the time and the frame number are in a
// band added below the picture, which is left whole; in a corner the time
// alone covers that corner. Decoded by ffmpeg, and each frame's picture
// compared with ffmpeg's own decoding of the JPEG it came from.
TEST_F(TimedRecording, H264ExportDrawsEachFramesTimeIntoIt) {
  constexpr int W = 352, H = 288;
  // ffmpeg's luma of each written frame's JPEG, at its own size.
  std::vector<std::vector<std::uint8_t>> sources;
  for (const int frame : Written) {
    const std::string jpeg = scratch_ / "source.jpg", raw = scratch_ / "source.raw";
    ASSERT_TRUE(writer::WriteFile(jpeg, frames_[static_cast<std::size_t>(frame)].Jpeg));
    ShellOutput("ffmpeg -nostdin -v error -y -i '" + jpeg + "' -f rawvideo -pix_fmt gray '" + raw + "' 2>&1");
    sources.push_back(kesto::testing::ReadWholeFile(raw));
    ASSERT_EQ(sources.back().size(), std::size_t{W * H});
  }
  const struct {
    const char* TimeAt;  // --time-at, or none for the default
    video::TimePlace Place;
    int Band;  // the lines added below the picture
    const char* Text;  // what the text answer says of it
  } places[] = {
      {nullptr, video::TimePlace::Below, 22, "time drawn: in a band of 22 lines below the picture\n"},
      {"below", video::TimePlace::Below, 22, "time drawn: in a band of 22 lines below the picture\n"},
      {"top-left", video::TimePlace::TopLeft, 0, "time drawn: in the picture, top-left\n"},
      {"bottom-right", video::TimePlace::BottomRight, 0, "time drawn: in the picture, bottom-right\n"},
  };
  int n = 0;
  for (const auto& place : places) {
    for (const char* extension : {"mp4", "mkv"}) {
      SCOPED_TRACE(std::string(place.TimeAt ? place.TimeAt : "default") + " " + extension);
      const std::string video = scratch_ / ("shared" + std::to_string(n++) + "." + extension);
      std::vector<std::string> line = {"export", folder_.Path(), video, "--h264", "--json"};
      if (place.TimeAt) line.insert(line.end(), {"--time-at", place.TimeAt});
      const Outcome run = RunTag(scratch_, line);
      ASSERT_EQ(run.Exit, 1) << run.Err;  // frame 4 left out
      EXPECT_EQ(Member(run.Out, "codec"), Quoted("h264"));
      EXPECT_EQ(Member(run.Out, "time_at"), Quoted(std::string(video::TimePlaceText(place.Place))));
      EXPECT_EQ(Member(run.Out, "band_height"), std::to_string(place.Band));
      EXPECT_EQ(Member(run.Out, "height"), std::to_string(H));
      EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,pix_fmt,width,height "
                            "-of csv=p=0 '" + video + "'"),
                "h264," + std::to_string(W) + "," + std::to_string(H + place.Band) + ",yuv420p\n");
      ExpectVideoTimes(video);
      // The picture has the time drawn in: no time track shows it twice.
      EXPECT_EQ(Member(run.Out, "time_track"), "false");
      EXPECT_EQ(ShellOutput("ffprobe -v error -select_streams s -show_entries stream=codec_name -of csv=p=0 '" +
                            video + "'"),
                "");
      if (std::string(extension) == "mp4") {
        const auto bytes = kesto::testing::ReadWholeFile(video);
        const std::string head(bytes.begin(), bytes.end());
        EXPECT_LT(head.find("moov"), head.find("mdat"));  // faststart
      }

      // Every frame, in showing order, as it is stored: yuv420p, luma first.
      const int rows = H + place.Band;
      const std::string raw = scratch_ / "luma.raw";
      ShellOutput("ffmpeg -nostdin -v error -y -i '" + video +
                  "' -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt yuv420p '" + raw + "' 2>&1");
      const auto luma = kesto::testing::ReadWholeFile(raw);
      const std::size_t frameBytes = static_cast<std::size_t>(W * rows * 3 / 2);
      ASSERT_EQ(luma.size(), std::size(Written) * frameBytes);
      const auto text = [&](std::size_t i) { return video::DrawnTimeText(Shown(Written[i]), Written[i], place.Place); };
      const auto drawn = [&](const std::string& what) {
        std::vector<std::uint8_t> y(static_cast<std::size_t>(W * rows), 0), chroma(static_cast<std::size_t>(W * rows / 4), 0);
        video::DrawTimeBox({y.data(), W}, {chroma.data(), W / 2}, {chroma.data(), W / 2},
                           video::TimeBox(W, H, place.Place, what), what);
        return y;
      };
      for (std::size_t i = 0; i < std::size(Written); ++i) {
        SCOPED_TRACE(i);
        const std::uint8_t* decoded = luma.data() + i * frameBytes;
        const video::OverlayBox box = video::TimeBox(W, H, place.Place, text(i));
        const auto inBox = [&](int column, int row) {
          return column >= box.X && column < box.X + box.Width && row >= box.Y && row < box.Y + box.Height;
        };
        // The picture outside the box is the frame's own, as ffmpeg
        // decodes its JPEG; the band, when there is one, covers none of it.
        // Row by row, so that a strip covered or moved shows.
        double pictureSum = 0, worstRow = 0;
        int pictureCount = 0;
        for (int row = 0; row < H; ++row) {
          double rowSum = 0;
          int rowCount = 0;
          for (int column = 0; column < W; ++column) {
            if (inBox(column, row)) continue;
            rowSum += std::abs(int{decoded[row * W + column]} - int{sources[i][static_cast<std::size_t>(row * W + column)]});
            ++rowCount;
          }
          pictureSum += rowSum;
          pictureCount += rowCount;
          if (rowCount > 0) worstRow = std::max(worstRow, rowSum / rowCount);
        }
        EXPECT_EQ(pictureCount, place.Band > 0 ? W * H : W * H - box.Width * box.Height);
        EXPECT_LT(pictureSum / pictureCount, 6);
        EXPECT_LT(worstRow, 12);
        const auto own = drawn(text(i));
        // Close to the time drawn as text, on average over the box ...
        double sum = 0;
        for (int row = box.Y; row < box.Y + box.Height; ++row) {
          for (int column = box.X; column < box.X + box.Width; ++column) {
            const std::size_t at = static_cast<std::size_t>(row * W + column);
            sum += std::abs(int{decoded[at]} - int{own[at]});
          }
        }
        EXPECT_LT(sum / (box.Width * box.Height), 8);
        // ... and, where another frame's time (and number) would draw
        // differently, closer to its own.
        const auto other = drawn(text((i + 5) % std::size(Written)));
        int differing = 0, closer = 0;
        for (std::size_t at = 0; at < own.size(); ++at) {
          if (own[at] == other[at]) continue;
          ++differing;
          if (std::abs(int{decoded[at]} - int{own[at]}) < std::abs(int{decoded[at]} - int{other[at]})) ++closer;
        }
        EXPECT_GT(differing, 0);
        EXPECT_GE(closer, differing * 95 / 100);
      }
    }
    if (place.TimeAt == nullptr) continue;
    const std::string video = scratch_ / ("told" + std::to_string(n++) + ".mkv");
    const Outcome told = RunTag(scratch_, {"export", folder_.Path(), video, "--h264", "--time-at", place.TimeAt});
    ASSERT_EQ(told.Exit, 1) << told.Err;  // frame 4 left out
    EXPECT_NE(told.Out.find(place.Text), std::string::npos) << told.Out;
  }

  // Where the time goes is H.264's choice alone, among these three.
  const struct {
    std::vector<std::string> Options;
    std::string Error;
  } wrong[] = {
      {{"--h264", "--time-at", "centre"}, "--time-at \"centre\" is not top-left, bottom-right or below"},
      {{"--h264", "--time-at", "Below"}, "--time-at \"Below\" is not top-left, bottom-right or below"},
      {{"--time-at", "below"}, "--time-at goes with --h264: only H.264 has the time drawn in"},
  };
  for (const auto& w : wrong) {
    std::vector<std::string> line = {"export", folder_.Path(), scratch_ / "wrong.mkv"};
    line.insert(line.end(), w.Options.begin(), w.Options.end());
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, 2) << w.Error;
    EXPECT_EQ(run.Err, "kesto-tag: " + w.Error + "; try 'kesto-tag --help'\n");
    EXPECT_FALSE(std::filesystem::exists(scratch_ / "wrong.mkv"));
  }
}

// The time track tells a viewer what the window would: each frame's number
// beside its time, an incomplete picture, and the recording time skipped
// where a break was closed up, on the first frame after it that went in
// (by the stamps and at a constant rate alike). Players show the picture
// and the time track from the start: both are marked default.
TEST(TimeTrackCues, CarryTheFrameNumberIncompletePicturesAndClosedBreaks) {
  TempFolder folder, scratch;
  // Seconds after Base: frame 2's picture cut short (incomplete), frame 3
  // no frame, 3 min 12 s skipped before frame 4, the clock set back 94 s
  // before frame 5, and 15 min skipped before frame 6, whose picture
  // cannot be drawn, so frame 7 tells it.
  const int offsets[] = {0, 1, 2, 3, 194, 100, 1000, 1000, 1001};
  std::vector<SlotSpec> frames;
  for (std::size_t i = 0; i < std::size(offsets); ++i) {
    SlotSpec slot;
    slot.Stamp = StampAt(Base + seconds{offsets[i]});
    slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, static_cast<int>(i)));
    frames.push_back(slot);
  }
  frames[2].Jpeg.resize(frames[2].Jpeg.size() / 4);
  frames[3].Magic = 0;
  frames[6].Jpeg.end()[-1] = 0x02;  // FF D9 becomes FF 02
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 20));
  const std::vector<std::string> cues = {
      "2024/12/31 23:59:50  #0",
      "2024/12/31 23:59:51  #1",
      "2024/12/31 23:59:52  #2  不完整",
      "2025/01/01 00:03:04  #4  跳过 3 分 12 秒",
      "2025/01/01 00:01:30  #5  时间倒退 1 分 34 秒",
      "2025/01/01 00:16:30  #7  跳过 15 分",
      "2025/01/01 00:16:31  #8",
  };
  int n = 0;
  for (const char* extension : {"mkv", "mp4"}) {
    for (const std::vector<std::string>& timing : {std::vector<std::string>{}, std::vector<std::string>{"--fps", "5"}}) {
      SCOPED_TRACE(std::string(extension) + (timing.empty() ? "" : " --fps 5"));
      const std::string video = scratch / ("cues" + std::to_string(n++) + "." + extension);
      std::vector<std::string> line = {"export", folder.Path(), video, "--json"};
      line.insert(line.end(), timing.begin(), timing.end());
      const Outcome run = RunTag(scratch, line);
      ASSERT_EQ(run.Exit, 1) << run.Err;  // frames 3 and 6 left out
      EXPECT_EQ(Member(run.Out, "skipped_frames"), Quoted("3, 6"));
      std::vector<std::string> texts;
      for (const Subtitle& subtitle : Subtitles(video)) texts.push_back(subtitle.Text);
      EXPECT_EQ(texts, cues);
      std::string shown;
      for (const char* kind : {"V", "s"}) {
        shown += ShellOutput(std::string("ffprobe -v error -select_streams ") + kind +
                             " -show_entries stream=codec_name:stream_disposition=default -of csv=p=0 '" + video + "'");
      }
      EXPECT_EQ(shown, std::string("mjpeg,1\n") + (std::string(extension) == "mkv" ? "subrip,1\n" : "mov_text,1\n"));
    }
  }
  // H.264 in mkv too.
  const std::string video = scratch / "shared.mkv";
  ASSERT_EQ(RunTag(scratch, {"export", folder.Path(), video, "--h264"}).Exit, 1);  // frames 3 and 6 left out
  EXPECT_EQ(ShellOutput("ffprobe -v error -show_entries stream=codec_name:stream_disposition=default -of csv=p=0 '" +
                        video + "'"),
            "h264,1\n");
}

// Bad input leaves no file: a full disk, stood in for by the file size
// limit, a target no file can be made in, and H.264 asked of AVI.
TEST_F(TimedRecording, ExportThatCannotFinishLeavesNothing) {
  const std::string out = scratch_ / "out";
  const std::string video = out + "/clip.mkv";
  // The output folder is separate from the scratch folder, where the error text goes, so that it
  // must be completely empty after the failure.
  std::filesystem::create_directory(out);
  const std::string status = ShellOutput("ulimit -f 20; '" KESTO_TAG_PROGRAM "' export '" + folder_.Path() + "' '" +
                                         video + "' >/dev/null 2>'" + (scratch_ / "err.txt") + "'; echo $?");
  // Going over the size limit raises a signal that by default kills the process, which the shell
  // would show as a status above 128. A plain 1 means that the tool saw the failed write and ended
  // by itself.
  EXPECT_EQ(status, "1\n");
  const std::string error = testing::ReadText(scratch_ / "err.txt");
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_TRUE(Entries(out).empty());

  // A plain file where the target's folder should be (refused whoever runs
  // the test, root too).
  const std::string notFolder = scratch_ / "not-a-folder";
  { std::ofstream(notFolder) << "x"; }
  Outcome run = RunTag(scratch_, {"export", folder_.Path(), notFolder + "/clip.mp4", "--h264"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find(notFolder + "/clip.mp4: "), std::string::npos) << run.Err;
  EXPECT_NE(run.Err.find("Not a directory"), std::string::npos) << run.Err;
  // The file standing in the folder's place must keep its content.
  EXPECT_EQ(testing::ReadText(notFolder), "x");

  run = RunTag(scratch_, {"export", folder_.Path(), out + "/clip.avi", "--h264"});
  // The mismatch can be seen from the command line alone, so it is a usage error, and nothing is
  // created.
  EXPECT_EQ(run.Exit, 2);
  EXPECT_NE(run.Err.find("--h264 needs a .mkv or .mp4 file"), std::string::npos) << run.Err;
  EXPECT_TRUE(Entries(out).empty());
}

// Names of 255 bytes, the longest a file may have, are written like any
// other: their temporary names are cut short to fit.
TEST_F(TimedRecording, TheLongestOutputNamesAreWritten) {
  const std::string out = scratch_ / "out";
  std::filesystem::create_directory(out);
  const std::string picture = std::string(251, 'p') + ".jpg";
  const std::string video = std::string(251, 'v') + ".mkv";
  Outcome run = RunTag(scratch_, {"frame", folder_.Path(), "0", "--out", out + "/" + picture});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(kesto::testing::ReadWholeFile(out + "/" + picture), frames_[0].Jpeg);
  run = RunTag(scratch_, {"export", folder_.Path(), out + "/" + video});
  EXPECT_EQ(run.Exit, 1) << run.Err;  // frame 4 left out, the video written
  EXPECT_EQ(Entries(out), (std::vector<std::string>{picture, video}));
}

TEST_F(BrokenRecording, ExportRefusesWhatItCannotDoWell) {
  const mode_t old = ::umask(022);
  const std::string video = scratch_ / "clip.MKV";
  EXPECT_EQ(RunTag(scratch_, {"export", folder_.Path(), video}).Exit, 1);  // its bad frames left out
  ::umask(old);
  EXPECT_EQ(ModeOf(video), 0644u);
  const auto before = kesto::testing::ReadWholeFile(video);

  Outcome run = RunTag(scratch_, {"export", folder_.Path(), video});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + video + ": already exists; not replaced\n");
  EXPECT_EQ(kesto::testing::ReadWholeFile(video), before);

  // Frames 3 to 5 hold no good frame: no file at all.
  run = RunTag(scratch_, {"export", folder_.Path(), "--from", "3", "--to", "5", scratch_ / "none.mp4"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + folder_.Path() + ": no good frame from 3 to 5\n");
  EXPECT_EQ(Entries(scratch_.Path()), (std::vector<std::string>{"clip.MKV", "stderr.txt", "stdout.txt"}));

  run = RunTag(scratch_, {"export", folder_.Path(), scratch_ / "x.mkv", "--from", "2030-01-01 00:00:00"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_NE(run.Err.find("no frame is stamped at or after 2030-01-01 00:00:00"), std::string::npos);

  // Frames whose data are no JPEG are bad: nothing to export.
  TempFolder junk;
  SlotSpec slot;
  slot.Jpeg = {'n', 'o', ' ', 'j', 'p', 'e', 'g'};
  ASSERT_TRUE(writer::WriteDataFile(junk / "clip.tag", std::vector<SlotSpec>(2, slot)));
  run = RunTag(scratch_, {"export", junk / "clip.tag", junk / "clip.mkv"});
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + (junk / "clip.tag") + ": no good frame from 0 to 1\n");
  EXPECT_EQ(Entries(junk.Path()), std::vector<std::string>{"clip.tag"});
}

TEST_F(BrokenRecording, WrongCommandLinesAreUsageErrors) {
  const std::string dir = folder_.Path();
  // Missing and surplus arguments, options without a value, unknown or given twice, values out of
  // range, and dates that do not exist. Every line can be judged without the recording, even a
  // range from 5 to 3, so each must be refused before any output is made.
  const std::vector<std::vector<std::string>> lines = {
      {"verify"},
      {"verify", dir, "extra"},
      {"verify", dir, "--gap"},
      {"verify", dir, "--gap", "-1"},
      {"verify", dir, "--gap", "ten"},
      {"verify", dir, "--json", "--json"},
      {"find", dir},
      {"find", dir, "2024-12-31"},
      {"find", dir, "2024-02-30 00:00:00"},
      {"find", dir, "2024-12-31 23:59:59", "--fast"},
      {"extract", dir},
      {"extract", dir, "--dir"},
      {"extract", dir, "--dir", "x", "--from", "yesterday"},
      {"extract", dir, "--dir", "x", "--from", "5", "--to", "3"},
      {"export", dir},
      {"export", dir, "clip.mov"},
      {"export", dir, "clip"},
      {"export", dir, "clip.mkv", "--fps", "0"},
      {"export", dir, "clip.mkv", "--fps", "fast"},
      {"export", dir, "clip.mkv", "--fps", "1001"},
      {"export", dir, "clip.mkv", "--to", "2024-13-01 00:00:00"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("kesto-tag: ", 0), 0u) << run.Err;
    // Every usage error has the same shape: the program's name in front, the hint at the end, and
    // a single line.
    EXPECT_TRUE(run.Err.ends_with("; try 'kesto-tag --help'\n")) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
  // The lines with a bad range named this folder; it must not have been created before the range
  // was refused.
  EXPECT_FALSE(std::filesystem::exists("x"));
}

TEST(FrameOut, WritesTheUsualPermissions) {
  TempFolder folder, scratch;
  std::vector<SlotSpec> frames(1);
  frames[0].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 1));
  // With this mask 0666 becomes 0664. An output file made with private permissions and then merely
  // renamed would fail here.
  const mode_t old = ::umask(002);
  const Outcome run = RunTag(scratch, {"frame", folder.Path(), "0", "--out", scratch / "f.jpg"});
  ::umask(old);
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(ModeOf(scratch / "f.jpg"), 0664u);
  EXPECT_EQ(kesto::testing::ReadWholeFile(scratch / "f.jpg"), frames[0].Jpeg);
}

// A picture that cannot be drawn is bad, yet its slot's bytes are what a
// user would try in another decoder: --out writes them, the verdict and
// the status stay. A slot without a frame, or without JPEG data, has
// nothing to write.
TEST(FrameOut, ABadPictureStillGivesItsBytesAndASlotWithoutAPictureNothing) {
  TempFolder folder, scratch;
  std::vector<SlotSpec> frames(3);
  for (SlotSpec& frame : frames) frame.Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
  frames[0].Jpeg.end()[-1] = 0x02;  // FF D9 becomes FF 02: the decoder gives up
  frames[1].Magic = 0;
  frames[2].Jpeg.clear();
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 3));

  const std::string out = scratch / "bad.jpg";
  const Outcome bad = RunTag(scratch, {"frame", folder.Path(), "0", "--out", out});
  EXPECT_EQ(bad.Exit, 1);
  EXPECT_EQ(Member(bad.Out, "status"), Quoted("bad"));
  EXPECT_NE(bad.Err.find("its picture cannot be drawn: Unsupported marker type; its JPEG bytes are written to " + out),
            std::string::npos)
      << bad.Err;
  EXPECT_EQ(kesto::testing::ReadWholeFile(out), frames[0].Jpeg);

  for (const char* frame : {"1", "2"}) {
    SCOPED_TRACE(frame);
    const std::string none = scratch / (std::string("none") + frame + ".jpg");
    const Outcome run = RunTag(scratch, {"frame", folder.Path(), frame, "--out", none});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(Member(run.Out, "status"), Quoted("bad"));
    EXPECT_EQ(run.Err.find("written"), std::string::npos) << run.Err;
    EXPECT_FALSE(std::filesystem::exists(none));
  }
  EXPECT_EQ(Entries(scratch.Path()), (std::vector<std::string>{"bad.jpg", "stderr.txt", "stdout.txt"}));
}

// Ctrl-C, SIGTERM and SIGHUP stop frame --out as they stop a job: status
// 128 + the signal, and neither the file nor its temporary one left. The
// signal comes once the command has opened the recording, while it draws
// the frame's picture of 64 million pixels, before anything is written.
TEST(FrameOut, ASignalStopsItAndLeavesNoFile) {
  TempFolder folder, scratch, out;
  std::vector<SlotSpec> frames(1);
  frames[0].Jpeg = kesto::testing::FlatJpeg(scratch.Path(), 8192, 8192, "-arithmetic -sample 1x1");
  ASSERT_FALSE(frames[0].Jpeg.empty());
  ASSERT_TRUE(testing::WriteRecording(folder.Path(), frames, 1));
  const std::string picture = out / "frame.jpg";

  const auto started = steady_clock::now();
  const Outcome whole = RunTag(scratch, {"frame", folder.Path(), "0", "--out", picture});
  ASSERT_EQ(whole.Exit, 0) << whole.Err;
  std::printf("[ timing   ] frame --out of an 8192x8192 picture: %lld ms\n",
              static_cast<long long>(duration_cast<milliseconds>(steady_clock::now() - started).count()));
  EXPECT_EQ(kesto::testing::ReadWholeFile(picture), frames[0].Jpeg);
  std::filesystem::remove(picture);

  for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(signal);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, folder.Path().c_str(), IN_OPEN), 0);
    kesto::testing::ChildProcess tag = testing::StartTag(scratch, {"frame", folder.Path(), "0", "--out", picture});
    ASSERT_GT(tag.Pid(), 0);
    pollfd ready{watch, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 20000), 1);  // the recording opened
    ::close(watch);
    ASSERT_EQ(::kill(tag.Pid(), signal), 0);
    const Outcome run = testing::WaitTag(scratch, tag);
    EXPECT_EQ(run.Exit, status) << run.Err;
    EXPECT_EQ(run.Err, "kesto-tag: " + picture + ": interrupted\n");
    EXPECT_EQ(Member(run.Out, "error"), Quoted(picture + ": interrupted"));
    EXPECT_TRUE(Entries(out.Path()).empty());
  }
}

// A recording large enough that an export runs for a noticeable time.
class LongRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, 9), 100);
    // The slots are asked for one at a time through the callback, so the 6000 copies of the large
    // picture need not be in memory together.
    ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), 0), Frames, [&](std::uint32_t k) {
      SlotSpec slot;
      slot.Stamp = StampAt(Base + seconds{k});
      slot.Jpeg = jpeg;
      return slot;
    }));
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), writer::SingleFileIndex(Frames)));
  }

  // The number also appears as text in the progress test, so the two have to be changed together.
  static constexpr std::uint32_t Frames = 6000;
  TempFolder folder_;
  TempFolder scratch_;
};

// Ctrl-C, SIGTERM and SIGHUP each stop an export with 128 + the signal and
// leave neither the video nor its temporary file.
class StoppedExport : public LongRecording, public ::testing::WithParamInterface<std::pair<int, int>> {};

// Watches folder out for writes into a temporary file: a descriptor for
// StartedWriting, taken before the writer starts.
int WatchWrites(const std::string& out) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0 && ::inotify_add_watch(watch, out.c_str(), IN_MODIFY) < 0) {
    ::close(watch);
    return -1;
  }
  return watch;
}

// Waits, up to 20 s, until something was written into a temporary file of
// the folder watch watches, and closes watch; false if nothing was.
bool StartedWriting(int watch) {
  if (watch < 0) return false;
  bool writing = false;
  const auto deadline = steady_clock::now() + 20s;
  while (!writing && steady_clock::now() < deadline) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    alignas(inotify_event) char events[4096];
    const ssize_t n = ::read(watch, events, sizeof events);
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0 && event->name[0] == '.') writing = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  return writing;
}

TEST_P(StoppedExport, LeavesNoFile) {
  const auto [signal, status] = GetParam();
  TempFolder out;
  const std::string video = out / "long.mkv";
  // Interrupted once it writes into its temporary file.
  const int watch = WatchWrites(out.Path());
  kesto::testing::ChildProcess tag = testing::StartTag(scratch_, {"export", folder_.Path(), video});
  ASSERT_GT(tag.Pid(), 0);
  ASSERT_TRUE(StartedWriting(watch));
  ASSERT_EQ(::kill(tag.Pid(), signal), 0);
  const Outcome run = testing::WaitTag(scratch_, tag);
  EXPECT_EQ(run.Exit, status) << run.Err;
  EXPECT_EQ(run.Err, "kesto-tag: " + video + ": interrupted\n");
  EXPECT_EQ(run.Out, "");
  EXPECT_TRUE(Entries(out.Path()).empty());
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedExport,
                         ::testing::Values(std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}));

// A data file cut short while the video is written (the card pulled, a copy
// still growing): the frames it no longer holds are unreadable and left
// out, the video holds the rest, and the status says it is not all.
TEST_F(LongRecording, FramesADataFileLosesDuringAnExportAreLeftOutAndItFails) {
  TempFolder out;
  const std::string video = out / "cut.mkv";
  const int watch = WatchWrites(out.Path());
  kesto::testing::ChildProcess tag = testing::StartTag(scratch_, {"export", folder_.Path(), video, "--json"});
  ASSERT_GT(tag.Pid(), 0);
  ASSERT_TRUE(StartedWriting(watch));
  const std::string data = writer::DataFilePath(folder_.Path(), 0);
  std::filesystem::resize_file(data, std::filesystem::file_size(data) / 2);
  const Outcome run = testing::WaitTag(scratch_, tag);
  ASSERT_EQ(run.Exit, 1) << run.Err;
  const int written = std::stoi(Member(run.Out, "frames").value_or("0"));
  const int skipped = std::stoi(Member(run.Out, "skipped").value_or("0"));
  EXPECT_GT(written, 0);
  EXPECT_GE(skipped, static_cast<int>(Frames) / 2 - 1);
  EXPECT_EQ(written + skipped, static_cast<int>(Frames));
  EXPECT_EQ(run.Err, "kesto-tag: " + video + ": " + std::to_string(skipped) + " frames of 0 to " +
                         std::to_string(Frames - 1) + " left out (bad, unreadable or not fit for the video); " +
                         std::to_string(written) + " written\n");
  EXPECT_EQ(Probe(video)["nb_read_packets"], std::to_string(written));
}

// With a terminal as its error stream, the tool draws its progress there.
TEST_F(LongRecording, ProgressShowsOnATerminalOnly) {
  // A pair of pseudo-terminal ends: the tool gets the terminal side as its error stream, and the
  // test reads what is drawn from the master. O_NOCTTY keeps either from becoming the test's
  // controlling terminal.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  // Permission and unlocking have to come before the other end is opened; a locked one cannot be.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  kesto::testing::ChildProcess tag = testing::StartTag(scratch_, {"verify", folder_.Path()}, terminal);
  const pid_t pid = tag.Pid();
  std::string shown;
  char buffer[4096];
  int status = 0;
  // The output has to be read while the tool runs: a full terminal buffer would block its writing,
  // and it would never end. The exit is checked before reading, so the last round still collects
  // what was written just before it.
  for (bool done = false; !done;) {
    done = ::waitpid(pid, &status, WNOHANG) == pid;
    pollfd ready{master, POLLIN, 0};
    // While the tool runs, a wait of 20 ms keeps the loop from spinning. After its end nothing
    // more can arrive, so the buffer is emptied without waiting.
    while (::poll(&ready, 1, done ? 0 : 20) > 0) {
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(terminal);
  ::close(master);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Each redraw starts with a carriage return and writes over the line before. The full count must
  // appear at least once, so the display may not stop short of the end.
  EXPECT_NE(shown.find("\rverify 6000/6000 frames [########################]"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" frames/s, 0 s left"), std::string::npos) << shown;
  // The line is cleared at the end, so the report starts on a clean line.
  EXPECT_EQ(shown.back(), '\r');

  const Outcome piped = RunTag(scratch_, {"verify", folder_.Path()});
  EXPECT_EQ(piped.Exit, 0);
  // With a file as its error stream the same command must write nothing there, or scripts would
  // collect progress lines among the errors.
  EXPECT_EQ(piped.Err, "");
}

}  // namespace
}  // namespace kesto::tag

namespace kesto::tag {
namespace {

namespace fs = std::filesystem;

// A copy of kesto-tag in a folder of its own, with a video module beside it;
// export loads the module from beside the program's real path.
struct TagCopy {
  // Sets the modes explicitly after copying, so that neither the umask nor the modes in the build
  // folder decide whether the module is accepted. The tests then loosen one of them at a time.
  TagCopy() {
    fs::create_directory(Bin);
    fs::copy_file(KESTO_TAG_PROGRAM, Program);
    Place(KESTO_VIDEO_MODULE);
    Chmod(Program, 0755);
    Chmod(Bin, 0755);
  }

  // Replaces the module if there is one. It is const because only files change, not the object,
  // which lets the cases below work on a const copy.
  void Place(const std::string& module) const {
    fs::copy_file(module, Module(), fs::copy_options::overwrite_existing);
    Chmod(Module(), 0755);
  }
  static void Chmod(const std::string& path, mode_t mode) { EXPECT_EQ(::chmod(path.c_str(), mode), 0) << path; }
  std::string Module() const { return Bin + "/kesto-tag-video.so"; }

  // Exports frames 0 to 5 of recording to video.
  Outcome Export(const std::string& recording, const std::string& video) const {
    using kesto::testing::Stream;
    // Starts the copied program, not the built one, as the module is looked for beside the program
    // that runs. The two output files have the names RunTag uses, and WaitTag is given the same
    // folder.
    kesto::testing::ChildProcess tag({{Program, "export", recording, "--to", "5", video}, Stream::Null(),
                                      Stream::File(Scratch / "stdout.txt"), Stream::File(Scratch / "stderr.txt")});
    return testing::WaitTag(Scratch, tag);
  }

  // The order of these three matters: members are initialized as declared, and each path is built
  // from the one before.
  TempFolder Scratch;
  const std::string Bin = Scratch / "bin";
  const std::string Program = Bin + "/kesto-tag";
};

class ModuleBeside : public ::testing::Test {
 protected:
  // The recording is made once for all the tests here, since they only read it. The copy of the
  // program is made anew for each test, so the damage done in one does not reach the next.
  static void SetUpTestSuite() {
    sample_ = new TempFolder;
    TempFolder scratch;
    ASSERT_EQ(RunTag(scratch, {"make-sample", *sample_ / "rec"}).Exit, 0);
  }
  static void TearDownTestSuite() {
    delete sample_;
    sample_ = nullptr;
  }
  static std::string Recording() { return *sample_ / "rec"; }

  // A pointer, so that the folder is created and removed with the suite and not at the program's
  // start and end.
  static TempFolder* sample_;
  TagCopy copy_;
  TempFolder out_;
};
TempFolder* ModuleBeside::sample_ = nullptr;

// The counterpart of the refusals below: the untouched copy exports, so a failure there comes from
// what the case changed and not from the copying.
TEST_F(ModuleBeside, ATrustedModuleIsLoaded) {
  const Outcome run = copy_.Export(Recording(), out_ / "clip.mkv");
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Entries(out_.Path()), std::vector<std::string>{"clip.mkv"});
}

TEST_F(ModuleBeside, AModuleMakingNoWriterIsAnErrorLeavingNothing) {
  // This module can be loaded, with the usual permissions, but hands over no writer. The error
  // must be a message of its own, not a crash or a loading failure.
  copy_.Place(KESTO_NULL_VIDEO_MODULE);
  const Outcome run = copy_.Export(Recording(), out_ / "clip.mkv");
  EXPECT_EQ(run.Exit, 1) << run.Err;
  EXPECT_NE(run.Err.find("kesto-tag-video.so: the video writer module made no writer"), std::string::npos) << run.Err;
  EXPECT_TRUE(Entries(out_.Path()).empty());
}

// A module another user could have put or changed is refused, whoever owns
// it: a folder or file writable by group or others, or owned by another
// user (shown only where the test may give a file away, as root).
TEST_F(ModuleBeside, AModuleOthersCouldWriteIsRefused) {
  // Name goes into the trace, Spoil changes the files of a fresh copy, and Why is the part of the
  // message that belongs to the case alone.
  struct Case {
    const char* Name;
    std::function<void(const TagCopy&)> Spoil;
    const char* Why;
  };
  // Each case loosens one thing and leaves the rest at 0755. The sticky bit limits who may rename
  // or remove files in a folder, but others can still add some, so 01777 is refused like 0777. The
  // module's 0757 is open to others but not to the group.
  const std::vector<Case> cases = {
      {"world-writable folder", [](const TagCopy& t) { TagCopy::Chmod(t.Bin, 0777); }, "/bin/ is writable by others than its owner (mode 0777)"},
      {"sticky world-writable folder", [](const TagCopy& t) { TagCopy::Chmod(t.Bin, 01777); }, "(mode 1777)"},
      {"group-writable folder", [](const TagCopy& t) { TagCopy::Chmod(t.Bin, 0775); }, "(mode 0775)"},
      {"world-writable module", [](const TagCopy& t) { TagCopy::Chmod(t.Module(), 0757); }, "kesto-tag-video.so is writable by others than its owner"},
      {"module linked from a writable folder",
       [](const TagCopy& t) {
         // The program's folder and the link in it stay in order, and only the folder holding the
         // real file is open. The expected message names that folder, so the link has to be
         // followed before the check.
         const std::string open = t.Scratch / "open";
         fs::create_directory(open);
         TagCopy::Chmod(open, 0777);
         fs::rename(t.Module(), open + "/kesto-tag-video.so");
         fs::create_symlink(open + "/kesto-tag-video.so", t.Module());
       },
       "/open/ is writable by others than its owner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new copy and a new output folder for each case, so that one case's permissions cannot
    // cause the next one's refusal.
    const TagCopy fresh;
    c.Spoil(fresh);
    const TempFolder out;
    const Outcome run = fresh.Export(Recording(), out / "clip.mkv");
    EXPECT_EQ(run.Exit, 1) << run.Err;
    EXPECT_NE(run.Err.find("kesto-tag-video.so: video writer not loaded: "), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find(c.Why), std::string::npos) << run.Err;
    EXPECT_TRUE(Entries(out.Path()).empty());
  }
}

TEST_F(ModuleBeside, AModuleOwnedBySomeoneElseIsRefused) {
  constexpr uid_t Nobody = 65534;
  // Without root the change of owner would fail, so the test is skipped rather than passed with
  // nothing checked.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give the module to another user";
  ASSERT_EQ(::chown(copy_.Module().c_str(), Nobody, Nobody), 0);
  Outcome run = copy_.Export(Recording(), out_ / "clip.mkv");
  EXPECT_EQ(run.Exit, 1) << run.Err;
  EXPECT_NE(run.Err.find("kesto-tag-video.so belongs to user 65534, neither you nor root"), std::string::npos) << run.Err;

  // The module goes back to root first, so the second refusal can come only from the owner of the
  // folder.
  ASSERT_EQ(::chown(copy_.Module().c_str(), 0, 0), 0);
  ASSERT_EQ(::chown(copy_.Bin.c_str(), Nobody, Nobody), 0);
  run = copy_.Export(Recording(), out_ / "clip.mkv");
  EXPECT_EQ(run.Exit, 1) << run.Err;
  EXPECT_NE(run.Err.find("/bin/ belongs to user 65534"), std::string::npos) << run.Err;
  EXPECT_TRUE(Entries(out_.Path()).empty());
}

}  // namespace
}  // namespace kesto::tag
