// The clock file record: its bytes, and writing it in place over a regular file only.
#include "clocksync/clock_sync_record.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/links.h"
#include "tests/support/temp_folder.h"

namespace kesto::clocksync {
namespace {

namespace fs = std::filesystem;

// Which file the path names: its device and inode, or on Windows its volume
// and file index.
std::pair<std::uint64_t, std::uint64_t> FileIdentity(const fs::path& path) {
#ifdef _WIN32
  const HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(::GetFileInformationByHandle(file, &info)) << path;
  ::CloseHandle(file);
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
#else
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_dev, st.st_ino};
#endif
}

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
  EXPECT_EQ(kesto::testing::ReadWholeFile(path.string()),
            std::vector<std::uint8_t>(record.Bytes.begin(), record.Bytes.end()));
}

TEST_F(ClockFileTest, ExistingFileIsOverwrittenInPlaceNotRecreated) {
  const fs::path path = dir_ / ClockFileName;
  std::vector<std::uint8_t> old(20, 0xEE);
  { std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 20); }
  const auto before = FileIdentity(path);

  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  ASSERT_TRUE(WriteClockFile(path.string(), record).Ok());

  EXPECT_EQ(FileIdentity(path), before);
  auto expected = old;
  std::copy(record.Bytes.begin(), record.Bytes.end(), expected.begin());
  EXPECT_EQ(kesto::testing::ReadWholeFile(path.string()), expected);
}

TEST_F(ClockFileTest, UnwritableOrMissingVolumeIsReportedAsFailure) {
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  EXPECT_FALSE(WriteClockFile((dir_ / "gone" / ClockFileName).string(), record).Ok());
#ifdef _WIN32
  // A file another program holds open without sharing writes refuses them
  // even to an administrator: a locked card. The NUL device takes every
  // write but is no file to keep a clock.
  const fs::path locked = dir_ / ClockFileName;
  { std::ofstream(locked, std::ios::binary) << "old"; }
  const HANDLE holder = ::CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteClockFile(locked.string(), record).Ok());
  ::CloseHandle(holder);
  EXPECT_EQ(kesto::testing::ReadText(locked.string()), "old");
  EXPECT_FALSE(WriteClockFile("NUL", record).Ok());
#else
  // /dev/full accepts the open but fails every write: the failure must surface.
  EXPECT_FALSE(WriteClockFile("/dev/full", record).Ok());
  // A file that refuses writing even to root stands in for a locked card.
  EXPECT_FALSE(WriteClockFile("/proc/version", record).Ok());
  if (::geteuid() != 0) {
    fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_FALSE(WriteClockFile((dir_ / ClockFileName).string(), record).Ok());
    EXPECT_FALSE(fs::exists(dir_ / ClockFileName));
  }
#endif
}

TEST_F(ClockFileTest, OnlyARegularFileIsEverWritten) {
  // A card can hold anything under the clock file's name; whatever is not a
  // plain file is refused, and a link's target keeps its bytes.
  const fs::path target = dir_ / "someone-elses-file";
  const std::vector<std::uint8_t> precious(32, 0xAB);
  { std::ofstream(target, std::ios::binary).write(reinterpret_cast<const char*>(precious.data()), 32); }
  const fs::path gone = dir_ / "gone";
  bool linksMade = true;
  const auto link = [&](const fs::path& to, const fs::path& p) {
    linksMade = linksMade && kesto::testing::MakeSymbolicLink(to.string(), p.string());
  };
  struct Kind {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Kind kinds[] = {
      {"link to a file", [&](const fs::path& p) { link(target, p); }},
      {"dangling link", [&](const fs::path& p) { link(gone, p); }},
#ifdef _WIN32
      // A junction to a folder holding the target: refused as a reparse point.
      {"junction", [&](const fs::path& p) { linksMade = linksMade && kesto::testing::MakeJunction(dir_.string(), p.string()); }},
#else
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
#endif
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
  };
  const auto record = ClockSyncRecord::From({2011, 1, 5, 14, 7, 59});
  for (const Kind& kind : kinds) {
    const fs::path card = dir_ / kind.name;
    fs::create_directory(card);
    const fs::path path = card / ClockFileName;
    kind.make(path);
    if (!linksMade) GTEST_SKIP() << kesto::testing::NoLinksHere;
    const os::Status written = WriteClockFile(path.string(), record);
    EXPECT_FALSE(written.Ok()) << kind.name;
    EXPECT_FALSE(written.Error().empty()) << kind.name;  // the box says why
    EXPECT_EQ(kesto::testing::ReadWholeFile(target.string()), precious) << kind.name;
    EXPECT_FALSE(fs::exists(gone)) << kind.name;
  }
}

}  // namespace
}  // namespace kesto::clocksync
