#include "clocksync/clock_sync_record.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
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
  ASSERT_TRUE(WriteClockFile(path.string(), record));
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), std::vector<std::uint8_t>(record.Bytes.begin(), record.Bytes.end()));
}

TEST_F(ClockFileTest, ExistingFileIsOverwrittenInPlaceNotRecreated) {
  const fs::path path = dir_ / ClockFileName;
  std::vector<std::uint8_t> old(20, 0xEE);
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 20); }
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  ASSERT_TRUE(WriteClockFile(path.string(), record));

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  auto expected = old;
  std::copy(record.Bytes.begin(), record.Bytes.end(), expected.begin());
  EXPECT_EQ(kesto::testing::ReadWholeFile(path), expected);
}

TEST_F(ClockFileTest, UnwritableOrMissingVolumeIsReportedAsFailure) {
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  EXPECT_FALSE(WriteClockFile((dir_ / "gone" / ClockFileName).string(), record));
  // /dev/full accepts the open but fails every write: the failure must surface.
  EXPECT_FALSE(WriteClockFile("/dev/full", record));
  // A file that refuses writing even to root stands in for a locked card.
  EXPECT_FALSE(WriteClockFile("/proc/version", record));
  if (::geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(WriteClockFile((dir_ / ClockFileName).string(), record));
    EXPECT_FALSE(fs::exists(dir_ / ClockFileName));
  }
}

}  // namespace
}  // namespace kesto::clocksync
