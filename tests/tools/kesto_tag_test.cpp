// Runs the built kesto-tag program as a user would and checks its answers,
// its output file and its exit status against recordings made by the writer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include <unistd.h>

#include "recording/slot.h"
#include "tests/support/file_contents.h"
#include "tests/support/ring_index.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/tag_runner.h"
#include "tools/json_object.h"
#include "tools/terminal_text.h"
#include "writer/recording_writer.h"
#include "writer/sample_recording.h"
#include "writer/test_picture.h"

namespace kesto::tag {
namespace {

using kesto::testing::ReadWholeFile;
using kesto::testing::TempFolder;
using tag::testing::Member;
using tag::testing::Outcome;
using tag::testing::Quoted;
using tag::testing::RunTag;
using writer::SlotSpec;

// A recording that has not wrapped: file 0 holds frames 0 to 4, file 1
// frames 5 to 8. Frame 3 has a wrong magic, frame 8 claims more JPEG bytes
// than its file holds.
class KestoTagTest : public ::testing::Test {
 protected:
  // Builds the recording on disk before each test: the index first, then two data files whose slot
  // counts match it. An ASSERT that fails here also keeps the test body from running, so no test
  // works on half a recording.
  void SetUp() override {
    const std::uint32_t slotsPerFile[] = {5, 4};
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), kesto::testing::LinearIndex(slotsPerFile)));
    std::vector<SlotSpec> files[2] = {std::vector<SlotSpec>(5), std::vector<SlotSpec>(4)};
    for (int frame = 0; frame < 9; ++frame) {
      // Frame numbers run on across files while slots start again at 0 in each. Frame 6 lands in
      // file 1, slot 6 - 5 = 1, the place that FrameWritesItsJpegBytes expects.
      SlotSpec& slot = frame < 5 ? files[0][static_cast<std::size_t>(frame)] : files[1][static_cast<std::size_t>(frame - 5)];
      // The seconds carry the frame number, 30 for frame 0 up to 38 for frame 8, so a wrong slot
      // shows up as a wrong time.
      slot.Stamp = {10, 4, 1, 9, 5, static_cast<std::uint8_t>(30 + frame)};
      slot.Jpeg = writer::EncodeJpeg(writer::DrawScene(352, 288, frame));
      jpegs_.push_back(slot.Jpeg);
    }
    // The damage comes after jpegs_ took its copies and before the files are written. It touches
    // header fields only, so the picture bytes in these two slots stay intact.
    files[0][3].Magic = 0xD8FF;
    // The claim passes the end of the file because this is the last slot. With slots of 32768
    // bytes, as in the sample test below, 3 * 32768 + 512 + 60000 is 158816, beyond 4 * 32768 =
    // 131072. From slot 2 the same length would end at 126048, still inside the file.
    files[1][3].JpegLength = 60000;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder_.Path(), i), files[i]));
  }

  // Holds only the recording. Files that the program writes go to scratch_, so a test's output
  // cannot be mistaken for part of the set.
  TempFolder folder_;
  TempFolder scratch_;
  // Indexed by frame number, 0 to 8, across both data files.
  std::vector<std::vector<std::uint8_t>> jpegs_;
};

TEST_F(KestoTagTest, InfoDescribesTheRecording) {
  // The path names one data file, yet the answer must cover the whole set, since index.cfg lies
  // beside it.
  const Outcome run = RunTag(scratch_, {"info", folder_ / "record_1.tag"});
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(run.Err, "");
  ASSERT_EQ(std::count(run.Out.begin(), run.Out.end(), '\n'), 1) << run.Out;
  // Values are compared as raw JSON text, so a string keeps its quotes and a number has none. The
  // write position is 4 because file 1 has slots 0 to 3 filled, and files that do not exist count
  // 0 slots.
  const std::pair<const char*, const char*> expected[] = {
      {"result", "\"indexed\""}, {"total_frames", "9"},        {"file_count", "2"},
      {"filled_count", "0"},     {"current_file", "1"},        {"write_position", "4"},
      {"slot_count", "[5,4,0,0]"}, {"wrapped", "false"},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(Member(run.Out, key), value) << key;
}

TEST_F(KestoTagTest, InfoOfALoneTagFile) {
  // Needs a folder of its own: beside the index in folder_ the file would be answered as part of a
  // set. The upper-case extension checks that .TAG is accepted like .tag.
  TempFolder alone;
  ASSERT_TRUE(writer::WriteDataFile(alone / "clip.TAG", std::vector<SlotSpec>(6)));
  const Outcome run = RunTag(scratch_, {"info", alone / "clip.TAG"});
  EXPECT_EQ(run.Exit, 0);
  EXPECT_EQ(Member(run.Out, "result"), Quoted("single-file"));
  EXPECT_EQ(Member(run.Out, "total_frames"), "6");
  EXPECT_EQ(Member(run.Out, "slot_count"), "[6,0,0,0]");
}

TEST_F(KestoTagTest, FrameWritesItsJpegBytes) {
  const std::string out = scratch_ / "frame6.jpg";
  const Outcome run = RunTag(scratch_, {"frame", folder_.Path(), "6", "--out", out});
  EXPECT_EQ(run.Exit, 0) << run.Err;
  EXPECT_EQ(Member(run.Out, "frame"), "6");
  EXPECT_EQ(Member(run.Out, "status"), Quoted("ok"));
  EXPECT_EQ(Member(run.Out, "file"), "1");
  EXPECT_EQ(Member(run.Out, "slot"), "1");
  EXPECT_EQ(Member(run.Out, "stamp"), Quoted("2010-04-01T09:05:36"));
  EXPECT_EQ(Member(run.Out, "date"), Quoted("2010/04/01"));
  EXPECT_EQ(Member(run.Out, "time"), Quoted("09:05:36"));
  EXPECT_EQ(Member(run.Out, "base_name"), Quoted("100401_090536_"));
  EXPECT_EQ(Member(run.Out, "jpeg_length"), std::to_string(jpegs_[6].size()));
  // Compares the whole file, so missing, extra or altered bytes fail even when the reported length
  // is right.
  EXPECT_EQ(ReadWholeFile(out), jpegs_[6]);

  // Without --out the frame is still located and checked. This run also passes the index file
  // itself as the path, where the first one passed the folder.
  const Outcome plain = RunTag(scratch_, {"frame", folder_ / "index.cfg", "0"});
  EXPECT_EQ(plain.Exit, 0);
  EXPECT_EQ(Member(plain.Out, "status"), Quoted("ok"));
  EXPECT_EQ(Member(plain.Out, "slot"), "0");
}

TEST_F(KestoTagTest, FramesThatCannotBeReadFailWithStatusOne) {
  const std::string out = scratch_ / "frame.jpg";
  // Located tells whether the frame number leads to a slot. Frames 3 and 8 do and fail only once
  // the slot is read, so the answer names the slot; the others fail on the range 0 to 8 and have
  // none. The last number does not fit in 32 bits and must still come back whole in the message.
  const struct {
    const char* Frame;
    const char* Status;
    bool Located;
    const char* Message;
  } cases[] = {
      {"3", "bad", true, "record_0.tag: slot 3: "},
      {"8", "read-error", true, "record_1.tag: slot 3: "},
      {"9", "out-of-range", false, "frame 9 is outside 0 to 8"},
      {"-1", "out-of-range", false, "frame -1 is outside 0 to 8"},
      {"99999999999", "out-of-range", false, "frame 99999999999 is outside"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Frame);
    const Outcome run = RunTag(scratch_, {"frame", folder_.Path(), c.Frame, "--out", out});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(Member(run.Out, "frame"), c.Frame);
    EXPECT_EQ(Member(run.Out, "status"), Quoted(c.Status));
    EXPECT_EQ(Member(run.Out, "slot").has_value(), c.Located);
    EXPECT_NE(Member(run.Out, "error").value_or("").find(c.Message), std::string::npos) << run.Out;
    // A slot with a wrong magic must not have its stamp reported as a date. For the other statuses
    // this line demands nothing.
    EXPECT_FALSE(Member(run.Out, "date").has_value() && std::string(c.Status) == "bad");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(run.Err.rfind("kesto-tag: ", 0), 0u) << run.Err;
    EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    // The cases share one output path, so a file left by any of them would also fail those after
    // it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// The frame is fine, so its status stays; the answer carries why the file is
// not there, and an existing file is left as it was.
TEST_F(KestoTagTest, AnOutputFileThatCannotBeWrittenFailsAndNothingIsReplaced) {
  const std::string taken = scratch_ / "taken.jpg";
  ASSERT_TRUE(writer::WriteFile(taken, std::vector<std::uint8_t>{'o', 'l', 'd'}));
  const std::pair<std::string, std::string> cases[] = {
      {scratch_ / "missing/frame.jpg", "missing/frame.jpg: cannot create a file in its folder"},
      {taken, "taken.jpg: already exists; not replaced"},
  };
  for (const auto& [out, message] : cases) {
    SCOPED_TRACE(out);
    const Outcome run = RunTag(scratch_, {"frame", folder_.Path(), "1", "--out", out});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
    EXPECT_EQ(Member(run.Out, "status"), Quoted("ok"));
    EXPECT_NE(Member(run.Out, "error").value_or("").find(message), std::string::npos) << run.Out;
  }
  EXPECT_EQ(ReadWholeFile(taken), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // The program must not create the missing folder on its way to failing. make-sample differs
  // here: it creates the folders it needs.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "missing"));
}

TEST_F(KestoTagTest, PathsThatAreNoRecordingFailWithStatusOneAndTheReason) {
  // Lies in scratch_, which has no index.cfg. That makes the same folder usable for the second
  // case below.
  ASSERT_TRUE(writer::WriteFile(scratch_ / "notes.txt", std::vector<std::uint8_t>(100, 'x')));
  const std::pair<std::string, std::string> cases[] = {
      {scratch_ / "notes.txt", "not a recording: no index.cfg beside it, and not a .tag file"},
      {scratch_.Path(), "not a recording: no index.cfg in it"},
      {scratch_ / "missing.tag", "cannot read it: No such file or directory"},
      {scratch_ / "missing/record_0.tag", "cannot read it: No such file or directory"},
  };
  // Runs the five commands on each of the four paths, 20 runs in all, and wants the same answer,
  // message and exit status from each.
  for (const auto& [path, why] : cases) {
    for (const char* command : {"info", "frame", "verify", "find", "extract"}) {
      SCOPED_TRACE(path + " " + command);
      std::vector<std::string> line = {command, path};
      // The extra arguments make the command line complete. A frame command without its number,
      // for one, ends with status 2 before the path matters.
      if (std::string(command) == "frame") line.push_back("0");
      if (std::string(command) == "find") line.push_back("2010-04-01 09:05:30");
      if (std::string(command) == "extract") line.insert(line.end(), {"--dir", scratch_ / "out"});
      line.push_back("--json");
      const Outcome run = RunTag(scratch_, line);
      EXPECT_EQ(run.Exit, 1);
      EXPECT_EQ(Member(run.Out, "result"), Quoted("unknown"));
      EXPECT_EQ(Member(run.Out, "error"), Quoted(path + ": " + why));
      EXPECT_EQ(run.Err, "kesto-tag: " + path + ": " + why + "\n");
    }
  }
}

// The index names data files the folder lacks: info names them, fails, and
// still tells what the index says; a data file picked there plays alone.
TEST_F(KestoTagTest, InfoNamesTheDataFilesASetLacks) {
  TempFolder partial;
  const std::uint32_t slotsPerFile[] = {5, 4, 3, 2};
  ASSERT_TRUE(writer::WriteIndex(partial.Path(), kesto::testing::LinearIndex(slotsPerFile)));
  // Writes files 0 and 2 of the four that the index names, which leaves 1 and 3 to be reported, in
  // that order.
  for (int i : {0, 2}) ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(partial.Path(), i), std::vector<SlotSpec>(3)));
  for (const std::string& path : {partial.Path(), partial / "index.cfg"}) {
    SCOPED_TRACE(path);
    const Outcome run = RunTag(scratch_, {"info", path});
    EXPECT_EQ(run.Exit, 1);
    EXPECT_EQ(Member(run.Out, "result"), Quoted("unknown"));
    EXPECT_EQ(Member(run.Out, "missing"), "[\"record_1.tag\",\"record_3.tag\"]");
    EXPECT_EQ(Member(run.Out, "file_count"), "4");
    EXPECT_EQ(Member(run.Out, "error"), Quoted(path + ": missing record_1.tag, record_3.tag"));
    EXPECT_EQ(run.Err, "kesto-tag: " + path + ": missing record_1.tag, record_3.tag\n");
  }
  // The data file was written with 3 slots, which gives the 3 frames. The missing files are still
  // listed, but here they are no error and the status is 0.
  const Outcome alone = RunTag(scratch_, {"info", partial / "record_2.tag"});
  EXPECT_EQ(alone.Exit, 0);
  EXPECT_EQ(Member(alone.Out, "result"), Quoted("single-file"));
  EXPECT_EQ(Member(alone.Out, "total_frames"), "3");
  EXPECT_EQ(Member(alone.Out, "missing"), "[\"record_1.tag\",\"record_3.tag\"]");
  // Commands that read frames say the same.
  const Outcome verify = RunTag(scratch_, {"verify", partial.Path()});
  EXPECT_EQ(verify.Exit, 1);
  EXPECT_EQ(verify.Err, "kesto-tag: " + partial.Path() + ": missing record_1.tag, record_3.tag\n");
}

TEST_F(KestoTagTest, AFolderThatMayNotBeReadSaysSo) {
  // Permission bits do not stop root, so the run would not fail as expected below.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any folder";
  TempFolder locked;
  std::filesystem::permissions(locked.Path(), std::filesystem::perms::none);
  const Outcome run = RunTag(scratch_, {"info", locked.Path()});
  // Access comes back right after the run and before the checks, so the folder is not left locked
  // whatever they find.
  std::filesystem::permissions(locked.Path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(run.Exit, 1);
  EXPECT_EQ(run.Err, "kesto-tag: " + locked.Path() + ": cannot read it: Permission denied\n");
}

TEST_F(KestoTagTest, WrongCommandLinesAreUsageErrors) {
  // Status 2 marks a command line that cannot be understood, while status 1 marks one that was
  // understood but failed. So "1x" belongs here, but "-1" does not: it reads as a number and fails
  // as out of range.
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"bogus"},
      {"info"},
      {"info", folder_.Path(), "extra"},
      {"frame", folder_.Path()},
      {"frame", folder_.Path(), "one"},
      {"frame", folder_.Path(), "1x"},
      {"frame", folder_.Path(), "1", "--out"},
      {"frame", folder_.Path(), "1", "--bogus", "x"},
      {"make-sample"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(::testing::PrintToString(line));
    const Outcome run = RunTag(scratch_, line);
    EXPECT_EQ(run.Exit, 2);
    // Nothing may reach standard output, so a script reading JSON gets no half answer.
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Err.rfind("kesto-tag: ", 0), 0u) << run.Err;
    EXPECT_TRUE(run.Err.ends_with("; try 'kesto-tag --help'\n")) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
  }
}

// The demo recording: wrapped, 2042 frames one second apart, every JPEG a
// 352 x 288 picture that fits its slot.
TEST(KestoTagSample, MakeSampleWritesTheDemoRecording) {
  TempFolder scratch;
  // The parent folder "deep" does not exist yet, so make-sample has to create both levels.
  const std::string dir = scratch / "deep/sample";
  const Outcome made = RunTag(scratch, {"make-sample", dir});
  ASSERT_EQ(made.Exit, 0) << made.Err;

  const Outcome info = RunTag(scratch, {"info", dir});
  EXPECT_EQ(Member(info.Out, "result"), Quoted("indexed"));
  // Four files of 512 slots make 2048. The oldest frame is in file 1, slot 205, and the newest in
  // slot 198, so the six slots 199 to 204 around the write position are not counted: 2048 - 6 =
  // 2042.
  EXPECT_EQ(Member(info.Out, "total_frames"), "2042");
  EXPECT_EQ(Member(info.Out, "wrapped"), "true");
  EXPECT_EQ(Member(info.Out, "current_file"), "1");
  EXPECT_EQ(Member(info.Out, "write_position"), "200");
  EXPECT_EQ(Member(info.Out, "slot_count"), "[512,512,512,512]");

  // The rows sit at the edges. Frames 0 to 306 fill slots 205 to 511 of file 1, so frame 307 opens
  // file 2. Frame 1194 is 1194 - 307 - 512 = slot 375 of file 3, the last second of the year.
  // Reading goes on through file 0 and returns to file 1 at frame 1843, so frame 2041 is in slot
  // 198.
  const struct {
    const char* Frame;
    const char* File;
    const char* Slot;
    const char* Date;
    const char* Time;
  } frames[] = {
      {"0", "1", "205", "2024/12/31", "23:40:05"},
      {"307", "2", "0", "2024/12/31", "23:45:12"},
      {"1194", "3", "375", "2024/12/31", "23:59:59"},
      {"1195", "3", "376", "2025/01/01", "00:00:00"},
      {"2041", "1", "198", "2025/01/01", "00:14:06"},
  };
  for (const auto& f : frames) {
    SCOPED_TRACE(f.Frame);
    const std::string out = scratch / ("frame" + std::string(f.Frame) + ".jpg");
    const Outcome run = RunTag(scratch, {"frame", dir, f.Frame, "--out", out});
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(Member(run.Out, "file"), f.File);
    EXPECT_EQ(Member(run.Out, "slot"), f.Slot);
    EXPECT_EQ(Member(run.Out, "date"), Quoted(f.Date));
    EXPECT_EQ(Member(run.Out, "time"), Quoted(f.Time));
    const auto jpeg = ReadWholeFile(out);
    EXPECT_EQ(Member(run.Out, "jpeg_length"), std::to_string(jpeg.size()));
    // A slot is 32768 bytes, the first 512 of them header. Frame 0 in slot 205 thus has its JPEG
    // at 205 * 32768 + 512 = 6717952.
    const std::uint64_t at = std::stoul(f.Slot) * 32768 + 512;
    // Reads the bytes straight from the data file, so the reported file and slot are checked
    // without relying on the program's own reading.
    EXPECT_EQ(kesto::testing::ReadFilePart(dir + "/record_" + f.File + ".tag", at, jpeg.size()), jpeg);
    // Draws the picture again from the frame number, which ties the content to the frame and needs
    // the encoder to give the same bytes for the same picture.
    EXPECT_EQ(jpeg, writer::EncodeJpeg(writer::DrawScene(352, 288, std::stoi(f.Frame))));
  }

  // Every slot's JPEG fits the slot.
  for (int file = 0; file < 4; ++file) {
    const std::string path = writer::DataFilePath(dir + "/", file);
    ASSERT_EQ(std::filesystem::file_size(path), 512u * 32768);
    for (std::uint64_t slot = 0; slot < 512; ++slot) {
      // Takes the 512 header bytes and the first two of the JPEG, enough to check the length and
      // the start marker without loading the picture.
      const auto bytes = kesto::testing::ReadFilePart(path, slot * 32768, 514);
      ASSERT_EQ(bytes.size(), 514u);
      const std::uint8_t* header = bytes.data();
      // The length is stored low byte first. The last byte is cast before the shift because as a
      // signed int a value of 0x80 or more would run into the sign bit.
      const std::uint32_t length = header[8] | header[9] << 8 | header[10] << 16 | static_cast<std::uint32_t>(header[11]) << 24;
      // 32256 is the slot size less its header, 32768 - 512. The check covers all 512 slots of the
      // file, including those that hold no counted frame.
      ASSERT_LT(length, 32256u) << file << "/" << slot;
      // FF D8 is the marker that opens a JPEG.
      ASSERT_EQ(header[512], 0xFF);
      ASSERT_EQ(header[513], 0xD8);
    }
  }
  // A plain file stands where the folder should go, so make-sample must fail and name it.
  ASSERT_TRUE(writer::WriteFile(scratch / "file", {}));
  const Outcome blocked = RunTag(scratch, {"make-sample", scratch / "file"});
  EXPECT_EQ(blocked.Exit, 1);
  EXPECT_NE(blocked.Err.find("file: "), std::string::npos);
}

TEST(JsonQuoted, EscapesWhatJsonRequires) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "\"plain\""},
      {"a\"b", "\"a\\\"b\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nfeed\ttab\r", "\"line\\nfeed\\ttab\\r\""},
      {std::string("nul\0x\x1f", 6), "\"nul\\u0000x\\u001f\""},
      {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xf0\x9f\x8e\xa5", "\"\xf0\x9f\x8e\xa5\""},  // four bytes, above the first plane
      // Not UTF-8, each byte escaped as Python's surrogateescape reads it:
      // Latin-1, a stray continuation, a cut sequence, an overlong slash, a
      // surrogate, and one amid good characters.
      {"caf\xe9", "\"caf\\udce9\""},
      {"\x80x", "\"\\udc80x\""},
      {"\xe2\x82", "\"\\udce2\\udc82\""},
      {"\xc0\xaf", "\"\\udcc0\\udcaf\""},
      {"\xed\xa0\x80", "\"\\udced\\udca0\\udc80\""},
      {"rec\xff/\xc3\xa9", "\"rec\\udcff/\xc3\xa9\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(JsonQuoted(text), quoted);
  // Keys are escaped like values, members keep the order in which they were added, and numbers and
  // booleans go in without quotes.
  EXPECT_EQ(JsonObject().AddString("k\"", "v").AddNumber("n", -3).AddBool("b", true).Text(),
            "{\"k\\\"\":\"v\",\"n\":-3,\"b\":true}");
}

TEST(Printable, EscapesWhatATerminalWouldObey) {
  // Control bytes, DEL and bytes that are not valid UTF-8 turn into \x and two upper-case hex
  // digits, line feeds included, so a message stays on one line. A backslash is not doubled as it
  // is in JSON, which keeps Windows paths readable but means the text is for display and cannot be
  // turned back reliably.
  const std::pair<std::string, std::string> cases[] = {
      {"/media/card/record_0.tag", "/media/card/record_0.tag"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},
      {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
      {"two\nlines\r", "two\\x0Alines\\x0D"},
      {"del\x7f", "del\\x7F"},
      {"caf\xe9", "caf\\xE9"},
      {"back\\slash", "back\\slash"},
      {"C:\\\xe8\xaf\x81\\a b.mkv", "C:\\\xe8\xaf\x81\\a b.mkv"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(Printable(text), shown) << shown;
}

}  // namespace
}  // namespace kesto::tag
