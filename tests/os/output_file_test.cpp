// Output files: they appear only when complete, with the usual mode, and
// step over what a killed run left behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "os/output_file.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace kesto::os {
namespace {

using kesto::testing::TempFolder;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 0777;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OutputFile, AppearsOnlyWhenCompleteWithTheUsualMode) {
  TempFolder folder;
  const mode_t old = ::umask(022);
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
  EXPECT_EQ(ModeOf(path), 0644u);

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

  ::umask(002);
  ASSERT_TRUE(WriteNewOutput(folder / "plain.jpg", bytes).Ok());
  EXPECT_EQ(ModeOf(folder / "plain.jpg"), 0664u);
  ::umask(old);
  // A second write under the same name is refused and leaves the first.
  const std::vector<std::uint8_t> other(3, 7);
  EXPECT_EQ(WriteNewOutput(folder / "plain.jpg", other).Error(), "already exists; not replaced");
  EXPECT_EQ(kesto::testing::ReadWholeFile(folder / "plain.jpg"), bytes);

  OutputFile nowhere;
  EXPECT_NE(nowhere.Create(folder / "missing/x.jpg").Error().find("cannot create"), std::string::npos);
}


// Files a killed run left under the temporary names are stepped over, never
// removed, and named when they take every name.
TEST(OutputFile, LeftoversOfKilledRunsAreKeptAndNamedWhenInTheWay) {
  TempFolder folder;
  const std::string path = folder / "v.mkv";
  const std::string first = folder / (".v.mkv.part" + std::to_string(::getpid()));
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
