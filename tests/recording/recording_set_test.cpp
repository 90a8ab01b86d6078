// Opening a recording: the index, the data files, single-file mode and the
// frame total.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <limits>

#include "recording/recording_set.h"
#include "tests/support/file_contents.h"
#include "tests/support/links.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"

namespace kesto::recording {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using writer::IndexSpec;
using writer::SlotSpec;

IndexSpec Index(std::uint16_t fileCount, std::uint16_t filledCount, std::uint16_t currentFile,
                std::uint32_t writePosition, std::array<std::uint32_t, 4> slotCount) {
  IndexSpec index;
  index.FileCount = fileCount;
  index.FilledCount = filledCount;
  index.CurrentFile = currentFile;
  index.WritePosition = writePosition;
  index.SlotCount = slotCount;
  return index;
}

// A data file of valid slots; single-file mode counts them by its length.
void WriteSlots(const std::string& path, std::uint32_t slots) {
  ASSERT_TRUE(writer::WriteDataFile(path, std::vector<SlotSpec>(slots)));
}

class RecordingSetTest : public ::testing::Test {
 protected:
  // The index and data files 0 to fileCount - 1, data file i holding i + 3
  // slots (the index's counts are not checked against the files).
  void WriteSet(const IndexSpec& index, int fileCount = 4) {
    ASSERT_TRUE(writer::WriteIndex(folder_.Path(), index));
    for (int i = 0; i < fileCount; ++i) WriteSlots(writer::DataFilePath(folder_.Path(), i), i + 3);
  }

  TempFolder folder_;
  RecordingSet set_;
};

TEST_F(RecordingSetTest, FrameTotalFromTheIndex) {
  constexpr std::uint32_t Max = MaxSlotsPerFile;
  const struct {
    const char* Name;
    IndexSpec Index;
    std::int32_t Total;
  } cases[] = {
      {"not wrapped", Index(4, 0, 2, 17, {100, 100, 50, 0}), 217},
      {"not wrapped, first file", Index(4, 3, 0, 9, {100, 100, 50, 0}), 9},
      {"empty", Index(4, 0, 0, 0, {0, 0, 0, 0}), 0},
      {"wrapped", Index(4, 4, 1, 40, {100, 100, 100, 100}), 394},
      {"wrapped, marker above the file count", Index(4, 9, 1, 40, {100, 100, 100, 100}), 394},
      // Counts of files outside the set hold no frames.
      {"wrapped, two files", Index(2, 2, 0, 98, {100, 100, 7, 7}), 194},
      {"wrapped, one file", Index(1, 1, 0, 3, {10, 99, 99, 99}), 4},
      {"wrapped, fewer than six slots", Index(1, 1, 0, 0, {3, 0, 0, 0}), -3},
      {"largest files", Index(4, 4, 0, 0, {Max, Max, Max, Max}), 4 * 131072 - 6},
      {"largest total", Index(1, 0, 0, 0x7FFFFFFF, {0, 0, 0, 0}), std::numeric_limits<std::int32_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteSet(c.Index);
    ASSERT_EQ(set_.Open(folder_ / "record_0.tag"), OpenIndexed);
    EXPECT_EQ(set_.TotalFrames(), c.Total);
    const RecordingIndex& read = set_.Index();
    EXPECT_EQ(read.FileCount, c.Index.FileCount);
    EXPECT_EQ(read.FilledCount, c.Index.FilledCount);
    EXPECT_EQ(read.CurrentFile, c.Index.CurrentFile);
    EXPECT_EQ(read.WritePosition, c.Index.WritePosition);
    EXPECT_EQ(read.SlotCount, c.Index.SlotCount);
    for (int i = 0; i < MaxDataFiles; ++i) EXPECT_EQ(set_.DataFile(i).IsOpen(), i < c.Index.FileCount) << i;
  }
}

TEST_F(RecordingSetTest, AnyPathInTheFolderOpensTheWholeSet) {
  WriteSet(Index(4, 0, 2, 17, {100, 100, 50, 0}));
  ASSERT_TRUE(writer::WriteFile(folder_ / "movie.avi", std::vector<std::uint8_t>(10, 1)));
  const std::string folderNoSlash = folder_.Path().substr(0, folder_.Path().size() - 1);
  for (const std::string& picked :
       {folder_ / "index.cfg", folder_ / "record_0.tag", folder_ / "record_2.tag", folder_ / "movie.avi",
        folder_ / "not-there.tag", folder_.Path(), folderNoSlash}) {
    SCOPED_TRACE(picked);
    EXPECT_EQ(set_.Open(picked), OpenIndexed);
    EXPECT_EQ(set_.TotalFrames(), 217);
  }
#ifdef _WIN32
  // A path written the Windows way names the same folder.
  std::string backslashed = folder_ / "record_2.tag";
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  EXPECT_EQ(set_.Open(backslashed), OpenIndexed);
  EXPECT_EQ(set_.TotalFrames(), 217);
#endif
}

// A folder named beyond ASCII holds a recording like any other.
TEST_F(RecordingSetTest, AFolderNamedInAnyScriptOpens) {
  const std::string folder = folder_ / "Aufnahme-äö-录像/";
  ASSERT_TRUE(os::EnsureDirectory(folder));
  ASSERT_TRUE(writer::WriteIndex(folder, Index(2, 0, 1, 2, {5, 5, 0, 0})));
  WriteSlots(folder + "record_0.tag", 3);
  WriteSlots(folder + "record_1.tag", 4);
  EXPECT_EQ(set_.Open(folder + "record_1.tag"), OpenIndexed);
  EXPECT_EQ(set_.TotalFrames(), 7);
  EXPECT_EQ(set_.DataFilePath(0), folder + "record_0.tag");
}

TEST_F(RecordingSetTest, NamesAreFoundInAnyLetterCase) {
  const IndexSpec index = Index(3, 0, 1, 5, {10, 10, 10, 0});
  ASSERT_TRUE(writer::WriteIndex(folder_.Path(), index, "INDEX.CFG"));
  WriteSlots(folder_ / "RECORD_0.TAG", 3);
  WriteSlots(folder_ / "Record_1.Tag", 3);
  WriteSlots(folder_ / "record_2.TAG", 3);
  for (const std::string& picked : {folder_ / "RECORD_0.TAG", folder_.Path()}) {
    SCOPED_TRACE(picked);
    EXPECT_EQ(set_.Open(picked), OpenIndexed);
    EXPECT_EQ(set_.TotalFrames(), 15);
  }
  // The name as written wins over another spelling.
  ASSERT_TRUE(writer::WriteFile(folder_ / "index.cfg", std::vector<std::uint8_t>(64, 0)));
  EXPECT_EQ(set_.Open(folder_.Path()), OpenUnknown);
}

// Index contents outside the format count as no index: a ".tag" pick opens
// alone, anything else is unknown.
TEST_F(RecordingSetTest, IndexOutsideTheFormatIsNoIndex) {
  auto bytes = [](const IndexSpec& index) { return writer::EncodeIndex(index); };
  auto cut = [](std::vector<std::uint8_t> b, std::size_t size) {
    b.resize(size);
    return b;
  };
  const IndexSpec good = Index(2, 0, 1, 5, {10, 10, 0, 0});
  const struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Why;  // what a pick that finds nothing is told
  } cases[] = {
      {"empty index", {}, "cannot read its first 64 bytes"},
      {"63 bytes", cut(bytes(good), 63), "cannot read its first 64 bytes"},
      {"file count 0", bytes(Index(0, 0, 0, 5, {10, 10, 0, 0})), "it gives 0 data files, not 1 to 4"},
      {"file count 5", bytes(Index(5, 0, 1, 5, {10, 10, 0, 0})), "it gives 5 data files, not 1 to 4"},
      {"current file at the file count", bytes(Index(2, 0, 2, 5, {10, 10, 0, 0})),
       "its current file 2 is not one of its 2 data files"},
      {"current file 4 of 4, wrapped", bytes(Index(4, 4, 4, 5, {10, 10, 10, 10})),
       "its current file 4 is not one of its 4 data files"},
      {"slot count above 131072", bytes(Index(2, 2, 1, 5, {10, 131073, 0, 0})),
       "it gives record_1.tag 131073 slots, more than 131072"},
      {"total above the frame range", bytes(Index(2, 0, 1, 0x7FFFFFFFu - 9, {10, 10, 0, 0})),
       "its frames number more than 2147483647"},
  };
  WriteSlots(folder_ / "record_0.tag", 7);
  WriteSlots(folder_ / "record_1.tag", 7);
  ASSERT_TRUE(writer::WriteFile(folder_ / "movie.avi", std::vector<std::uint8_t>(10, 1)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(writer::WriteFile(folder_ / "index.cfg", c.Bytes));
    EXPECT_EQ(set_.Open(folder_ / "record_0.tag"), OpenSingleFile);
    EXPECT_EQ(set_.TotalFrames(), 7);
    EXPECT_EQ(set_.Index().FileCount, 1);
    EXPECT_EQ(set_.WhyUnknown(), "");
    EXPECT_EQ(set_.Open(folder_ / "movie.avi"), OpenUnknown);
    EXPECT_EQ(set_.TotalFrames(), 0);
    const std::string why = folder_ / "index.cfg" + ": not a usable index: " + c.Why;
    EXPECT_EQ(set_.WhyUnknown(), why);
    EXPECT_EQ(set_.Open(folder_.Path()), OpenUnknown);
    EXPECT_EQ(set_.WhyUnknown(), why);
    EXPECT_TRUE(set_.MissingDataFiles().empty());
  }
  // The same files with the good index open whole.
  ASSERT_TRUE(writer::WriteIndex(folder_.Path(), good));
  EXPECT_EQ(set_.Open(folder_ / "movie.avi"), OpenIndexed);
  EXPECT_EQ(set_.TotalFrames(), 15);
}

TEST_F(RecordingSetTest, ALoneTagFileOpensByItsFirstSlotSize) {
  SlotSpec first;
  first.SlotSize = 32768;
  ASSERT_TRUE(writer::WriteDataFile(folder_ / "RECORD.TAG", 32, [&](std::uint32_t) { return first; }));
  ASSERT_EQ(fs::file_size(folder_ / "RECORD.TAG"), 1048576u);
  ASSERT_EQ(set_.Open(folder_ / "RECORD.TAG"), OpenSingleFile);
  EXPECT_EQ(set_.TotalFrames(), 32);
  const RecordingIndex& index = set_.Index();
  EXPECT_EQ(index.FileCount, 1);
  EXPECT_EQ(index.FilledCount, 0);
  EXPECT_EQ(index.CurrentFile, 0);
  EXPECT_EQ(index.WritePosition, 1u);
  EXPECT_EQ(index.SlotCount[0], 32u);
  EXPECT_TRUE(set_.DataFile(0).IsOpen());
}

TEST_F(RecordingSetTest, LoneFilesThatCannotBeCounted) {
  auto withSize = [](std::uint32_t slotSize) {
    SlotSpec s;
    s.SlotSize = slotSize;
    return writer::EncodeSlot(s);
  };
  std::vector<std::uint8_t> header28 = withSize(28);
  header28.resize(SlotHeaderBytes);
  std::vector<std::uint8_t> header27 = header28;
  header27.resize(SlotHeaderBytes - 1);
  std::vector<std::uint8_t> bigSlots = withSize(1000);
  bigSlots.resize(1048576);
  fs::create_directory(folder_ / "dir.tag");

  const struct {
    const char* Name;
    const char* File;
    std::vector<std::uint8_t> Bytes;
    OpenResult Result;
    std::int32_t Total;
    std::string Why;  // when it is no recording
  } cases[] = {
      {"SlotSize 0", "clip.tag", withSize(0), OpenUnknown, 0,
       "not a recording: its first slot header gives a slot size of 0"},
      {"27 bytes", "clip.tag", header27, OpenUnknown, 0, "not a recording: shorter than a slot header"},
      {"one 28-byte slot", "clip.tag", header28, OpenSingleFile, 1, ""},
      {"SlotSize 1000", "clip.Tag", bigSlots, OpenSingleFile, 1048, ""},
      {"shorter than a slot", "clip.tag", withSize(32768), OpenSingleFile, 0, ""},
      {"other extension", "clip.tagx", withSize(32768), OpenUnknown, 0,
       "not a recording: no index.cfg beside it, and not a .tag file"},
      {"no extension", "tag", withSize(32768), OpenUnknown, 0,
       "not a recording: no index.cfg beside it, and not a .tag file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A folder each: the set keeps the last file open, and Windows keeps an
    // open file's name taken.
    const std::string folder = folder_ / (std::string(c.Name) + "/");
    fs::create_directory(folder);
    ASSERT_TRUE(writer::WriteFile(folder + c.File, c.Bytes));
    EXPECT_EQ(set_.Open(folder + c.File), c.Result);
    EXPECT_EQ(set_.TotalFrames(), c.Total);
    EXPECT_EQ(set_.WhyUnknown(), c.Why);
  }
  EXPECT_EQ(set_.Open(folder_ / "dir.tag"), OpenUnknown);
  EXPECT_EQ(set_.WhyUnknown(), "not a recording: no index.cfg in it");
  EXPECT_EQ(set_.Open(folder_ / "missing.tag"), OpenUnknown);
}

TEST_F(RecordingSetTest, AnOpenThatFindsNothingClosesThePreviousRecording) {
  WriteSet(Index(4, 4, 1, 40, {100, 100, 100, 100}));
  TempFolder other;
  ASSERT_TRUE(writer::WriteFile(other / "movie.avi", std::vector<std::uint8_t>(10, 1)));
  ASSERT_EQ(set_.Open(folder_.Path()), OpenIndexed);
  EXPECT_EQ(set_.Open(other / "movie.avi"), OpenUnknown);
  EXPECT_EQ(set_.TotalFrames(), 0);
  for (int i = 0; i < MaxDataFiles; ++i) EXPECT_FALSE(set_.DataFile(i).IsOpen()) << i;
}

TEST_F(RecordingSetTest, AMissingDataFileKeepsTheIndexTotal) {
  WriteSet(Index(4, 0, 2, 17, {100, 100, 50, 0}), 1);
  ASSERT_TRUE(writer::WriteFile(folder_ / "movie.avi", std::vector<std::uint8_t>(10, 1)));
  EXPECT_EQ(set_.Open(folder_ / "movie.avi"), OpenUnknown);
  EXPECT_EQ(set_.TotalFrames(), 217);
  EXPECT_TRUE(set_.DataFile(0).IsOpen());
  EXPECT_FALSE(set_.DataFile(1).IsOpen());
}

// Every data file the index names that the folder lacks is named, also
// those past the first; a set that is whole names none.
TEST_F(RecordingSetTest, AMissingDataFileIsNamed) {
  WriteSet(Index(4, 0, 3, 2, {3, 4, 5, 6}), 0);
  WriteSlots(folder_ / "record_0.tag", 3);
  WriteSlots(folder_ / "record_2.tag", 5);
  for (const std::string& picked : {folder_.Path(), folder_ / "index.cfg", folder_ / "record_1.tag"}) {
    SCOPED_TRACE(picked);
    EXPECT_EQ(set_.Open(picked), OpenUnknown);
    EXPECT_EQ(set_.MissingDataFiles(), (std::vector<std::string>{"record_1.tag", "record_3.tag"}));
    EXPECT_EQ(set_.PresentDataFiles(), (std::vector<std::string>{folder_ / "record_0.tag", folder_ / "record_2.tag"}));
    EXPECT_EQ(set_.WhyUnknown(), "missing record_1.tag, record_3.tag");
    EXPECT_EQ(WhyNoRecording(picked), "missing record_1.tag, record_3.tag");
  }
  EXPECT_EQ(set_.Open(folder_ / "record_2.tag"), OpenSingleFile);
  EXPECT_EQ(set_.MissingDataFiles(), (std::vector<std::string>{"record_1.tag", "record_3.tag"}));
  EXPECT_EQ(set_.WhyUnknown(), "");

  WriteSlots(folder_ / "record_1.tag", 4);
  WriteSlots(folder_ / "record_3.tag", 6);
  EXPECT_EQ(set_.Open(folder_.Path()), OpenIndexed);
  EXPECT_TRUE(set_.MissingDataFiles().empty());
  EXPECT_EQ(set_.PresentDataFiles().size(), 4u);
}

// Without exclusive sharing a data file held by the failed attempt opens a
// second time, so any picked data file of an incomplete set plays alone.
TEST_F(RecordingSetTest, AnIncompleteSetPlaysThePickedDataFileAlone) {
  WriteSet(Index(4, 0, 3, 2, {100, 100, 100, 100}), 3);
  for (int picked : {0, 1, 2}) {
    SCOPED_TRACE(picked);
    EXPECT_EQ(set_.Open(writer::DataFilePath(folder_.Path(), picked)), OpenSingleFile);
    EXPECT_EQ(set_.TotalFrames(), picked + 3);
    EXPECT_EQ(set_.Index().SlotCount[0], static_cast<std::uint32_t>(picked + 3));
  }
}

// A FIFO, a folder or a device under a recording's name is refused at once
// (the test's time limit catches a hang). Windows puts neither a FIFO nor a
// device under a file's name: a folder only.
TEST_F(RecordingSetTest, EntriesThatAreNoRegularFilesAreRefused) {
  enum Kind { Fifo, Folder, Device };
#ifdef _WIN32
  for (Kind kind : {Folder}) {
#else
  for (Kind kind : {Fifo, Folder, Device}) {
#endif
    for (const char* name : {"index.cfg", "record_0.tag"}) {
      SCOPED_TRACE(std::string(name) + " as kind " + std::to_string(kind));
      TempFolder folder;
      ASSERT_TRUE(writer::WriteIndex(folder.Path(), Index(2, 0, 1, 2, {5, 5, 0, 0})));
      WriteSlots(folder / "record_0.tag", 3);
      WriteSlots(folder / "record_1.tag", 4);
      const std::string path = folder / name;
      fs::remove(path);
      if (kind == Folder) {
        fs::create_directory(path);
      } else {
#ifndef _WIN32
        if (kind == Fifo) {
          ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
          fs::create_symlink("/dev/zero", path);
        }
#endif
      }

      EXPECT_EQ(set_.Open(folder.Path()), OpenUnknown);
      EXPECT_EQ(set_.Open(folder / "record_1.tag"), OpenSingleFile);
      EXPECT_EQ(set_.TotalFrames(), 4);
      const bool indexRefused = std::string(name) == "index.cfg";
      EXPECT_EQ(set_.Open(folder / "record_0.tag"), indexRefused ? OpenSingleFile : OpenUnknown);
    }
  }
}

TEST_F(RecordingSetTest, ASymlinkedIndexIsFollowed) {
  TempFolder elsewhere;
  ASSERT_TRUE(writer::WriteIndex(elsewhere.Path(), Index(1, 0, 0, 2, {5, 0, 0, 0})));
  WriteSlots(folder_ / "record_0.tag", 3);
  if (!testing::MakeSymbolicLink(elsewhere / "index.cfg", folder_ / "index.cfg")) GTEST_SKIP() << testing::NoLinksHere;
  EXPECT_EQ(set_.Open(folder_.Path()), OpenIndexed);
  EXPECT_EQ(set_.TotalFrames(), 2);
}

}  // namespace
}  // namespace kesto::recording
