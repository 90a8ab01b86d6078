// The clock file record: its bytes, and writing it in place over a regular file only.
#include "clocksync/clock_sync_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace kesto::clocksync {
namespace {

namespace fs = std::filesystem;

// A fresh folder, writable again and removed when the test ends.
class ClockFileTest : public ::testing::Test {
 protected:
  kesto::testing::TempFolder folder_;
  const fs::path dir_ = folder_.Path();
};

TEST(ClockSyncRecordTest, BytesCarryDateAndTimeToTheMinute) {
  struct Case {
    LocalDateTime when;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {{2011, 1, 5, 14, 7, 59}, {0x54, 0x3A, 0x0B, 0x01, 0x05, 0x0E, 0x07, 0x3A, 0x54, 0x3B, 0x00}},
      {{2026, 12, 31, 23, 59, 0}, {0x54, 0x3A, 26, 12, 31, 23, 59, 0x3A, 0x54, 0x3B, 0x00}},
      // The year byte counts from 2000 modulo 256.
      {{2300, 6, 1, 0, 0, 0}, {0x54, 0x3A, 44, 6, 1, 0, 0, 0x3A, 0x54, 0x3B, 0x00}},
  };
  for (const auto& c : cases) {
    const auto record = ClockSyncRecord::From(c.when);
    EXPECT_EQ(std::vector<std::uint8_t>(record.Bytes.begin(), record.Bytes.end()), c.bytes) << c.when.Year;
  }
}

TEST_F(ClockFileTest, NewFileHoldsExactlyTheRecord) {
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  const fs::path path = dir_ / ClockFileName;
  ASSERT_TRUE(WriteClockFile(path.string(), record).Ok());
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), std::vector<std::uint8_t>(record.Bytes.begin(), record.Bytes.end()));
}

TEST_F(ClockFileTest, ExistingFileIsOverwrittenInPlaceNotRecreated) {
  const fs::path path = dir_ / ClockFileName;
  std::vector<std::uint8_t> old(20, 0xEE);
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 20); }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  ASSERT_TRUE(WriteClockFile(path.string(), record).Ok());

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  auto expected = old;
  std::copy(record.Bytes.begin(), record.Bytes.end(), expected.begin());
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), expected);
}

TEST_F(ClockFileTest, UnwritableOrMissingVolumeIsReportedAsFailure) {
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  EXPECT_FALSE(WriteClockFile((dir_ / "gone" / ClockFileName).string(), record).Ok());
  // /dev/full accepts the open but fails every write: the failure must surface.
  EXPECT_FALSE(WriteClockFile("/dev/full", record).Ok());
  // A file that refuses writing even to root stands in for a locked card.
  EXPECT_FALSE(WriteClockFile("/proc/version", record).Ok());
  if (::geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(WriteClockFile((dir_ / ClockFileName).string(), record).Ok());
    EXPECT_FALSE(fs::exists(dir_ / ClockFileName));
  }
}

TEST_F(ClockFileTest, OnlyARegularFileIsEverWritten) {
  // A card can hold anything under the clock file's name; whatever is not a
  // plain file is refused, and a link's target keeps its bytes.
  const fs::path target = dir_ / "someone-elses-file";
  const std::vector<std::uint8_t> precious(32, 0xAB);
  { std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(precious.data()), 32); }
  const fs::path gone = dir_ / "gone";
  struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Kind kinds[] = {
      {"link to a file", [&](const fs::path& p) { fs::create_symlink(target, p); }},
      {"dangling link", [&](const fs::path& p) { fs::create_symlink(gone, p); }},
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  for (const Kind& kind : kinds) {
    const fs::path card = dir_ / kind.name;
    fs::create_directory(card);
    const fs::path path = card / ClockFileName;
    kind.make(path);
    const os::Status written = WriteClockFile(path.string(), record);
    EXPECT_FALSE(written.Ok()) << kind.name;
    EXPECT_FALSE(written.Error().empty()) << kind.name;  // the box says why
    EXPECT_EQ(kesto::testing::ReadWholeFile(target.string()), precious) << kind.name;
    EXPECT_FALSE(fs::exists(gone)) << kind.name;
  }
}

}  // namespace
}  // namespace kesto::clocksync
