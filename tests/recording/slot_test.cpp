// Reading slot headers, the frame stamp and copying the JPEG data out.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "recording/slot.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"

namespace kesto::recording {
namespace {

using testing::Pattern;
using testing::ReadWholeFile;
using testing::TempFolder;
using writer::SlotSpec;

// Writes data files with chosen bytes, reads slot headers back with ReadSlotHeader and copies
// pictures out with ExtractPicture, checking the status and the exact bytes of each. A slot starts
// at its number times 32768, with a 512-byte header block followed by the JPEG data. The header
// read judges only the header, so a slot can be Valid and its picture still fail to be read;
// extraction takes the header from that earlier read. The later tests concern the temporary
// picture file, which stays in use from one frame to the next and must hold exactly one frame or,
// after a failed write, nothing.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

// Both Data overloads write the same record_0.tag, so a test works with one data file at a time.
// The byte overload keeps the length it is given, which allows cut-off files; the slot overload
// writes whole slots.
class SlotTest : public ::testing::Test {
 protected:
  // Writes bytes as a data file and opens it.
  FileHandle Data(const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_ / "record_0.tag";
    // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT.
    EXPECT_TRUE(writer::WriteFile(path, bytes));
    return FileHandle::OpenRegularReadOnly(path);
  }
  FileHandle Data(const std::vector<SlotSpec>& slots) {
    const std::string path = folder_ / "record_0.tag";
    EXPECT_TRUE(writer::WriteDataFile(path, slots));
    return FileHandle::OpenRegularReadOnly(path);
  }

  TempFolder folder_;
  // One buffer serves header reads and picture copies alike.
  FrameBuffer buffer_{};
};

TEST_F(SlotTest, HeaderStatusFollowsMagicLengthAndReadableBytes) {
  // Sets the length in the header without supplying any JPEG data. Length 65535 is therefore Valid
  // although the bytes it promises are not in the file.
  auto withLength = [](std::uint32_t length) {
    SlotSpec s;
    s.JpegLength = length;
    return s;
  };
  // The value is stored low byte first: 0xFFFB becomes FB FF in the file, while a valid slot
  // starts with FF FB.
  auto withMagic = [](std::uint16_t magic) {
    SlotSpec s;
    s.Magic = magic;
    return s;
  };
  // Raw replaces the encoded slot as a whole, so the file holds just these bytes.
  auto raw = [](std::vector<std::uint8_t> bytes) {
    SlotSpec s;
    s.Raw = std::move(bytes);
    return s;
  };
  std::vector<std::uint8_t> jpegStart = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F'});
  // Longer than a header block, so the slot is Bad for its first bytes and not a ReadError for its
  // length.
  jpegStart.resize(2000, 0);
  std::vector<std::uint8_t> headerOnly = writer::EncodeSlot(SlotSpec{});
  // 511 bytes still contain the 28 header bytes, yet the result is ReadError: the whole 512-byte
  // block must be readable.
  headerOnly.resize(SlotHeaderBlockBytes - 1);

  const struct {
    const char* Name;
    SlotSpec Slot;
    SlotStatus Expected;
  } cases[] = {
      {"valid slot", SlotSpec{}, SlotStatus::Valid},
      {"JPEG start without header (FF D8)", raw(jpegStart), SlotStatus::Bad},
      {"magic bytes swapped (FB FF)", withMagic(0xFFFB), SlotStatus::Bad},
      {"zeroed slot", raw(std::vector<std::uint8_t>(SlotBytes, 0)), SlotStatus::Bad},
      {"JpegLength 65535", withLength(65535), SlotStatus::Valid},
      {"JpegLength 65536", withLength(65536), SlotStatus::Bad},
      {"JpegLength 0xFFFFFFFF", withLength(0xFFFFFFFFu), SlotStatus::Bad},
      {"JpegLength 0", withLength(0), SlotStatus::Valid},
      {"header block one byte short", raw(headerOnly), SlotStatus::ReadError},
      {"empty file", raw({}), SlotStatus::ReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const FileHandle file = Data(writer::EncodeSlot(c.Slot));
    // The empty file opens as well, so its ReadError comes from the read and not from a closed
    // handle.
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(ReadSlotHeader(file, 0, buffer_).Status, c.Expected);
  }
}

// Slot 2 is the last of three, and slot 3 would begin exactly at the end of the file. The highest
// slot number must also end as ReadError, not wrap round to an offset inside the file.
TEST_F(SlotTest, ReadsBeyondTheFileOrThroughAClosedHandleAreReadErrors) {
  const FileHandle file = Data(std::vector<SlotSpec>(3));
  EXPECT_EQ(ReadSlotHeader(file, 2, buffer_).Status, SlotStatus::Valid);
  EXPECT_EQ(ReadSlotHeader(file, 3, buffer_).Status, SlotStatus::ReadError);
  EXPECT_EQ(ReadSlotHeader(file, 0xFFFFFFFFu, buffer_).Status, SlotStatus::ReadError);
  EXPECT_EQ(ReadSlotHeader(FileHandle{}, 0, buffer_).Status, SlotStatus::ReadError);
}

// Slot 131073 lies beyond 4 GiB; an offset formed in 32 bits would land on
// slot 1. The file is sparse, so the test writes only a few bytes.
TEST_F(SlotTest, SlotsBeyondFourGigabytesAreReadWhereTheyLie) {
  const std::string path = folder_ / "record_0.tag";
  // The second doubles as the seed of the picture's pattern, so a read from the wrong slot shows
  // in both the stamp and the bytes.
  auto stamped = [](std::uint8_t second, std::size_t length) {
    SlotSpec content;
    content.Stamp.Second = second;
    content.Jpeg = Pattern(length, second);
    return writer::EncodeSlot(content);
  };
  {
    // The stream lives in its own block so that it is flushed and closed before the file is opened
    // for reading.
    std::ofstream out(path, std::ios::binary);
    const auto near = stamped(1, 10);
    const auto far = stamped(2, 20);
    // Slot 1 is the decoy: 131073 * 32768 is 4 GiB + 32768, which cut to 32 bits leaves 32768.
    out.seekp(32768);
    out.write(reinterpret_cast<const char*>(near.data()), static_cast<std::streamsize>(near.size()));
    // The unsigned long long factor keeps the test's own offset from overflowing.
    out.seekp(static_cast<std::streamoff>(131073ull * 32768));
    out.write(reinterpret_cast<const char*>(far.data()), static_cast<std::streamsize>(far.size()));
    ASSERT_TRUE(out.good());
  }
  const FileHandle file = FileHandle::OpenRegularReadOnly(path);
  const SlotRead read = ReadSlotHeader(file, 131073, buffer_);
  ASSERT_EQ(read.Status, SlotStatus::Valid);
  EXPECT_EQ(read.Header.Second, 2);
  const std::string temp = folder_ / "tmp.jpg";
  os::RewrittenFile tempPicture(temp);
  ASSERT_EQ(ExtractPicture(file, 131073, read.Header, tempPicture, buffer_), ExtractStatus::Ok);
  EXPECT_EQ(ReadWholeFile(temp), Pattern(20, 2));
}

// Stamp bytes are not checked against the calendar. Each is padded to at least two digits and may
// grow to three, and the year is put after a fixed "20": year 100 gives "20100", month 255 stays
// "255".
TEST(FrameStamp, FormatsEveryByteAsItComes) {
  const struct {
    std::uint8_t Fields[6];  // year, month, day, hour, minute, second
    const char* Date;
    const char* Time;
    const char* BaseName;
  } cases[] = {
      {{10, 4, 1, 9, 5, 30}, "2010/04/01", "09:05:30", "100401_090530_"},
      {{0, 0, 0, 0, 0, 0}, "2000/00/00", "00:00:00", "000000_000000_"},
      {{99, 12, 31, 23, 59, 59}, "2099/12/31", "23:59:59", "991231_235959_"},
      {{100, 255, 101, 199, 250, 123}, "20100/255/101", "199:250:123", "100255101_199250123_"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Date);
    SlotHeader h;
    h.Year = c.Fields[0];
    h.Month = c.Fields[1];
    h.Day = c.Fields[2];
    h.Hour = c.Fields[3];
    h.Minute = c.Fields[4];
    h.Second = c.Fields[5];
    const FrameStamp stamp = FrameStamp::From(h);
    EXPECT_EQ(stamp.Date, c.Date);
    EXPECT_EQ(stamp.Time, c.Time);
    EXPECT_EQ(stamp.BaseName, c.BaseName);
  }
}

// Slot 3 built byte by byte: its header at 98304, its JPEG data at 98816,
// everything around it junk. Also pins the writer to the same layout.
TEST_F(SlotTest, SlotThreeIsReadAtItsByteOffsets) {
  const std::vector<std::uint8_t> jpeg = Pattern(300, 3);
  // Fills slots 0 to 2 with junk, 3 * 32768 = 98304 bytes, so slot 3 is the first with a header.
  std::vector<std::uint8_t> file(98304, 0xEE);
  // Numbers are stored low byte first: 2C 01 is 0x012C = 300, and 00 80 is 0x8000 = 32768.
  // JpegLength starts at byte 8, the year is byte 13, the hour byte 17 after a byte that is
  // skipped, and SlotSize starts at byte 20.
  std::vector<std::uint8_t> header = Bytes({0xFF, 0xFB, 0, 0, 0, 0, 0, 0,  // magic, not interpreted
                                            0x2C, 0x01, 0, 0,              // JpegLength 300
                                            0, 10, 4, 1, 0, 9, 5, 30,      // 2010/04/01 09:05:30
                                            0x00, 0x80, 0, 0,              // SlotSize 32768
                                            0, 0, 0, 0});
  header.resize(SlotHeaderBlockBytes, 0);
  file.insert(file.end(), header.begin(), header.end());
  ASSERT_EQ(file.size(), 98816u);
  file.insert(file.end(), jpeg.begin(), jpeg.end());
  // Junk after the picture shows up if extraction copies more than JpegLength bytes.
  file.resize(file.size() + 1000, 0xEE);

  // Only the picture is set, so the comparison also fixes the stamp and SlotSize that a SlotSpec
  // has by default.
  SlotSpec content;
  content.Jpeg = jpeg;
  const std::vector<std::uint8_t> encoded = writer::EncodeSlot(content);
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), file.begin() + 98304));

  const FileHandle data = Data(file);
  const SlotRead read = ReadSlotHeader(data, 3, buffer_);
  ASSERT_EQ(read.Status, SlotStatus::Valid);
  EXPECT_EQ(read.Header.JpegLength, 300u);
  EXPECT_EQ(read.Header.SlotSize, 32768u);
  EXPECT_EQ(read.Stamp.Date, "2010/04/01");
  EXPECT_EQ(read.Stamp.Time, "09:05:30");
  EXPECT_EQ(read.Stamp.BaseName, "100401_090530_");
  // Slot 2 is fully readable junk, hence Bad and not ReadError.
  EXPECT_EQ(ReadSlotHeader(data, 2, buffer_).Status, SlotStatus::Bad);

  const std::string temp = folder_ / "tmp.jpg";
  os::RewrittenFile tempPicture(temp);
  ASSERT_EQ(ExtractPicture(data, 3, read.Header, tempPicture, buffer_), ExtractStatus::Ok);
  EXPECT_EQ(ReadWholeFile(temp), jpeg);
}

// One temporary picture for all cases, as the player keeps it; the old
// picture is written under its name by another hand in between.
TEST_F(SlotTest, ExtractWritesExactlyTheFramesBytesOverAnyOldPicture) {
  const std::string temp = folder_ / "tmp.jpg";
  os::RewrittenFile tempPicture(temp);
  // An old picture longer than the new one must be cut, or its 0xAA tail would follow the new
  // bytes; 70000 exceeds even the longest picture. That picture, at 65535 bytes, is longer than a
  // 32768-byte slot, so the copy follows JpegLength and not the slot size.
  const struct {
    const char* Name;
    std::size_t Length;
    std::size_t OldLength;
  } cases[] = {{"longest length", 65535, 70000}, {"small picture", 100, 70000}, {"no bytes", 0, 70000},
               {"over a shorter one", 100, 10},  {"over one as long", 100, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Written through the name while tempPicture is in use, so it cannot rely on what it wrote
    // last.
    ASSERT_TRUE(writer::WriteFile(temp, std::vector<std::uint8_t>(c.OldLength, 0xAA)));
    SlotSpec content;
    content.Jpeg = Pattern(c.Length, static_cast<std::uint32_t>(c.Length));
    const FileHandle file = Data(std::vector<SlotSpec>{content});
    const SlotRead read = ReadSlotHeader(file, 0, buffer_);
    ASSERT_EQ(read.Status, SlotStatus::Valid);
    EXPECT_EQ(ExtractPicture(file, 0, read.Header, tempPicture, buffer_), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(temp), content.Jpeg);
  }
}

// The old picture has to survive a failed read, so the JPEG data must be known to be complete
// before the temporary file is touched.
TEST_F(SlotTest, ShortJpegDataIsAReadErrorAndLeavesTheOldPicture) {
  const std::string temp = folder_ / "tmp.jpg";
  const std::vector<std::uint8_t> old = Pattern(500, 9);
  ASSERT_TRUE(writer::WriteFile(temp, old));
  SlotSpec content;
  content.Jpeg = Pattern(65534, 1);
  content.JpegLength = 65535;  // one byte more than the file holds
  // The byte overload adds no padding, which would otherwise supply the missing byte.
  const FileHandle file = Data(writer::EncodeSlot(content));
  const SlotRead read = ReadSlotHeader(file, 0, buffer_);
  ASSERT_EQ(read.Status, SlotStatus::Valid);
  os::RewrittenFile tempPicture(temp);
  EXPECT_EQ(ExtractPicture(file, 0, read.Header, tempPicture, buffer_), ExtractStatus::ReadError);
  EXPECT_EQ(ReadWholeFile(temp), old);
}

TEST_F(SlotTest, AFailedTemporaryWriteIsReported) {
  std::filesystem::create_directory(folder_ / "folder");
  SlotSpec content;
  content.Jpeg = Pattern(100, 2);
  const FileHandle file = Data(std::vector<SlotSpec>{content});
  const SlotRead read = ReadSlotHeader(file, 0, buffer_);
  ASSERT_EQ(read.Status, SlotStatus::Valid);
  // The first two paths cannot be opened for writing, as the parent is missing or the name is a
  // folder. /dev/full opens, but writes to it fail for lack of space, so both stages are covered.
  for (const std::string& temp : {folder_ / "missing/tmp.jpg", folder_ / "folder", std::string("/dev/full")}) {
    SCOPED_TRACE(temp);
    os::RewrittenFile tempPicture(temp);
    EXPECT_EQ(ExtractPicture(file, 0, read.Header, tempPicture, buffer_), ExtractStatus::TempWriteFailed);
  }
}

TEST_F(SlotTest, APartlyWrittenTemporaryPictureIsRemoved) {
  SlotSpec content;
  content.Jpeg = Pattern(100, 3);
  const FileHandle file = Data(std::vector<SlotSpec>{content});
  const SlotRead read = ReadSlotHeader(file, 0, buffer_);
  ASSERT_EQ(read.Status, SlotStatus::Valid);
  const std::string temp = folder_ / "tmp.jpg";
  { std::ofstream(temp, std::ios::binary) << "an older picture"; }

  // A file size limit stands in for a full disk: the write stops halfway.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding the limit raises SIGXFSZ, which by default ends the process; when it is ignored, the
  // write fails with an error instead.
  const auto previousHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // Half of the 100-byte picture fits. Only the soft limit is lowered, so the saved one can be
  // restored without privileges.
  small.rlim_cur = 50;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  os::RewrittenFile tempPicture(temp);
  // The status is kept and checked later, because the limit applies to the whole process and must
  // be lifted before the test does anything else.
  const ExtractStatus status = ExtractPicture(file, 0, read.Header, tempPicture, buffer_);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(status, ExtractStatus::TempWriteFailed);
  EXPECT_FALSE(std::filesystem::exists(temp));  // neither picture, so nothing to mistake for one
}

// The temporary picture stays open between frames; a file removed or
// replaced under its name in between still ends up holding the next frame.
TEST_F(SlotTest, ATemporaryPictureRemovedOrReplacedIsWrittenAgainUnderItsName) {
  std::vector<SlotSpec> slots(3);
  // Pictures of 200, 300 and 400 bytes with different patterns, so a stale one cannot pass for the
  // next.
  for (std::size_t i = 0; i < slots.size(); ++i) slots[i].Jpeg = Pattern(200 + 100 * i, static_cast<std::uint32_t>(i));
  const FileHandle file = Data(slots);
  const std::string temp = folder_ / "tmp.jpg";
  os::RewrittenFile tempPicture(temp);
  // Reads the result back by name and not through tempPicture, since a write that goes to an
  // unlinked file would be visible only there.
  const auto extract = [&](std::uint32_t slot) {
    const SlotRead read = ReadSlotHeader(file, slot, buffer_);
    ASSERT_EQ(read.Status, SlotStatus::Valid);
    ASSERT_EQ(ExtractPicture(file, slot, read.Header, tempPicture, buffer_), ExtractStatus::Ok);
    EXPECT_EQ(ReadWholeFile(temp), slots[slot].Jpeg);
  };
  // No temporary file exists yet; the first extraction has to create it.
  extract(0);
  std::filesystem::remove(temp);
  extract(1);
  const std::string other = folder_ / "other.jpg";
  ASSERT_TRUE(writer::WriteFile(other, std::vector<std::uint8_t>(5000, 0x55)));
  // The rename puts a different file under the name. Writing on through the old handle would leave
  // these 5000 bytes of 0x55 where the 400-byte picture of slot 2 belongs.
  std::filesystem::rename(other, temp);
  extract(2);
}

}  // namespace
}  // namespace kesto::recording
