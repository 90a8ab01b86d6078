// Output files: they appear only when complete, with the usual mode, and
// step over what a killed run left behind.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/output_file.h"
#include "os/own_program.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace kesto::os {
namespace {

using kesto::testing::TempFolder;

#ifdef _WIN32
// Windows has no mode: the usual file is one with none of the attributes
// that would set it apart (read-only, hidden, system, temporary), and takes
// the access rules of its folder.
bool HasTheUsualAttributes(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  return (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                        FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_DIRECTORY)) == 0;
}
#else
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}
#endif

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, AppearsOnlyWhenCompleteWithTheUsualMode) {
  TempFolder folder;
#ifndef _WIN32
  const mode_t old = ::umask(022);
#endif
  const std::string path = folder / "picture.jpg";
  const std::vector<std::uint8_t> bytes = kesto::testing::Pattern(1000, 1);
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path).Ok());
    ASSERT_TRUE(out.Write(bytes).Ok());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(Entries(folder.Path()).size(), 1u);
    const os::Status published = out.Publish();
    EXPECT_TRUE(published.Ok()) << published.Error();
  }
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), bytes);
#ifdef _WIN32
  EXPECT_TRUE(HasTheUsualAttributes(path));
#else
  EXPECT_EQ(ModeOf(path), 0644u);
#endif

  // An existing file is never replaced, and no temporary file stays.
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path).Ok());
    ASSERT_TRUE(out.Write(kesto::testing::Pattern(10, 2)).Ok());
    // Refused for the name alone: not a failure to write or rename.
    EXPECT_EQ(out.Publish().Error(), "already exists; not replaced");
  }
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), bytes);
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"picture.jpg"});

  // Left unpublished, it leaves nothing behind.
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(folder / "other.jpg").Ok());
    ASSERT_TRUE(out.Write(bytes).Ok());
  }
  EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"picture.jpg"});

#ifdef _WIN32
  ASSERT_TRUE(WriteNewOutput(folder / "plain.jpg", bytes).Ok());
  EXPECT_TRUE(HasTheUsualAttributes(folder / "plain.jpg"));
#else
  ::umask(002);
  ASSERT_TRUE(WriteNewOutput(folder / "plain.jpg", bytes).Ok());
  EXPECT_EQ(ModeOf(folder / "plain.jpg"), 0664u);
  ::umask(old);
#endif
  // A second write under the same name is refused and leaves the first.
  const std::vector<std::uint8_t> other(3, 7);
  EXPECT_EQ(WriteNewOutput(folder / "plain.jpg", other).Error(), "already exists; not replaced");
  EXPECT_EQ(kesto::testing::ReadWholeFile(folder / "plain.jpg"), bytes);

  OutputFile nowhere;
  EXPECT_NE(nowhere.Create(folder / "missing/x.jpg").Error().find("cannot create"), std::string::npos);
}


// The longest names a file may have still get a temporary name, cut short
// at a character's start, beside them.
TEST(OutputFile, TheLongestNamesGetATemporaryNameThatFits) {
  TempFolder folder;
  std::vector<std::string> names = {std::string(251, 'a') + ".jpg", std::string(249, 'c')};
  // Names of 2-byte characters: with one ASCII letter before them or two,
  // one of the cuts falls inside a character, whatever the process id.
  for (const std::string lead : {"b", "bb"}) {
    std::string wide = lead;
    while (wide.size() + 2 <= 251) wide += "\xc3\xa9";
    names.push_back(wide + ".jpg");
  }
  const std::string part = ".part" + std::to_string(ProcessId());
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    OutputFile out;
    const os::Status created = out.Create(folder / name);
    ASSERT_TRUE(created.Ok()) << created.Error();
    const std::string temporary = out.TempPath().substr(LastSeparator(out.TempPath()) + 1);
    EXPECT_LE(temporary.size(), 255u);
    const std::size_t kept = temporary.find(part) - 1;
    ASSERT_LT(kept, name.size()) << temporary;
    EXPECT_EQ(temporary, "." + name.substr(0, kept) + part);
    EXPECT_NE(static_cast<unsigned char>(name[kept]) & 0xC0, 0x80u) << "cut inside a character";
    ASSERT_TRUE(out.Write(kesto::testing::Pattern(10, 3)).Ok());
    ASSERT_TRUE(out.Publish().Ok());
    const std::vector<std::uint8_t> bytes = kesto::testing::Pattern(10, 3);
    // Read through os/: the names are UTF-8, which Windows' narrow calls
    // would read in the code page.
    EXPECT_EQ(ReadWholeFile(folder / name, 100), std::string(bytes.begin(), bytes.end()));
  }
  const std::filesystem::directory_iterator entries(Utf8Path(folder.Path()));
  EXPECT_EQ(static_cast<std::size_t>(std::distance(begin(entries), end(entries))), names.size());
}

// Files a killed run left under the temporary names are stepped over, never
// removed, and named when they take every name.
TEST(OutputFile, LeftoversOfKilledRunsAreKeptAndNamedWhenInTheWay) {
  TempFolder folder;
  const std::string path = folder / "v.mkv";
  const std::string first = folder / (".v.mkv.part" + std::to_string(ProcessId()));
  const std::vector<std::uint8_t> left = {1, 2, 3};
  ASSERT_TRUE(WriteNewOutput(first, left).Ok());
  {
    OutputFile out;
    ASSERT_TRUE(out.Create(path).Ok());
    EXPECT_EQ(out.TempPath(), first + "-1");
    ASSERT_TRUE(out.Publish().Ok());
  }
  EXPECT_EQ(kesto::testing::ReadWholeFile(first), left);

  for (int attempt = 2; attempt < OutputFile::TemporaryNameAttempts; ++attempt) {
    ASSERT_TRUE(WriteNewOutput(first + "-" + std::to_string(attempt), left).Ok());
  }
  ASSERT_TRUE(WriteNewOutput(first + "-1", left).Ok());
  const std::vector<std::string> before = Entries(folder.Path());
  OutputFile blocked;
  const std::string error = blocked.Create(path).Error();
  EXPECT_EQ(Entries(folder.Path()), before);  // nothing removed, nothing added
  EXPECT_NE(error.find("leftover temporary files of earlier runs"), std::string::npos) << error;
  EXPECT_NE(error.find(first + ", "), std::string::npos) << error;
  EXPECT_NE(error.find(first + "-99 ("), std::string::npos) << error;
  EXPECT_NE(error.find("(100 in all)"), std::string::npos) << error;
}

}  // namespace
}  // namespace kesto::os
