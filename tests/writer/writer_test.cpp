// The writer's own layout and pictures, which every other recording test
// and the demo sample rely on.
#include <gtest/gtest.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <tuple>

#include "imaging/jpeg_errors.h"
#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "tests/support/byte_pattern.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "writer/recording_writer.h"
#include "writer/sample_recording.h"
#include "writer/test_picture.h"

namespace kesto::writer {
namespace {

// Decodes with libjpeg directly; false when the bytes are no JPEG file.
bool Decode(const std::vector<std::uint8_t>& jpeg, RgbPicture& out) {
  jpeg_decompress_struct info{};
  imaging::JpegErrors errors{};
  // The error handler goes in before jpeg_create_decompress, because creating can itself report an
  // error.
  info.err = errors.Install();
  // A fatal libjpeg error comes back here with a nonzero value, so the calls below need no checks
  // of their own. The struct starts zeroed, which lets it be destroyed even when creating it
  // failed.
  if (setjmp(errors.Jump) != 0) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&info, TRUE);
  // Reading the header picks a default colour space, so RGB is asked for after it and before
  // decompression starts. The size of out.Rgb and the row addresses count on its three bytes a
  // pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  out.Width = static_cast<int>(info.output_width);
  out.Height = static_cast<int>(info.output_height);
  out.Rgb.resize(static_cast<std::size_t>(out.Width) * static_cast<std::size_t>(out.Height) * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &out.Rgb[static_cast<std::size_t>(info.output_scanline) * static_cast<std::size_t>(out.Width) * 3];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Mean of the three channels, 0 to 255, rounded down. The point must lie inside the picture, as
// nothing here checks it.
int Brightness(const RgbPicture& p, int x, int y) {
  const std::uint8_t* px = &p.Rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.Width) + x) * 3];
  return (px[0] + px[1] + px[2]) / 3;
}

TEST(Writer, IndexFieldsLandAtTheirOffsets) {
  // Every byte has its own value, so swapped bytes or a wrong offset show: 0x0102 must come out as
  // 02 01 at offset 28. Bytes no field claims, such as 30 and 31, must be zero.
  IndexSpec index;
  index.CurrentFile = 0x0102;
  index.WritePosition = 0x03040506;
  index.SlotCount = {0x0708090A, 0x0B0C0D0E, 0x0F101112, 0x13141516};
  index.FileCount = 0x1718;
  index.FilledCount = 0x191A;
  std::vector<std::uint8_t> expected(64, 0);
  const std::pair<int, std::vector<std::uint8_t>> fields[] = {
      {28, {0x02, 0x01}},
      {32, {0x06, 0x05, 0x04, 0x03}},
      {40, {0x0A, 0x09, 0x08, 0x07, 0x0E, 0x0D, 0x0C, 0x0B, 0x12, 0x11, 0x10, 0x0F, 0x16, 0x15, 0x14, 0x13}},
      {60, {0x18, 0x17, 0x1A, 0x19}},
  };
  for (const auto& [offset, bytes] : fields) std::copy(bytes.begin(), bytes.end(), expected.begin() + offset);
  EXPECT_EQ(EncodeIndex(index), expected);
}

TEST(Writer, SlotsSitAtTheirOffsetsAndTheFileCoversThemAll) {
  testing::TempFolder folder;
  const std::string path = folder / "record_0.tag";
  // Slots are 32768 bytes apart: slot 0 stays blank, slot 1 starts at 32768 and slot 2 at 65536,
  // where its 40000 raw bytes make the file end at 105536.
  std::vector<SlotSpec> slots(3);
  slots[1].Jpeg = testing::Pattern(100, 1);
  slots[2].Raw = testing::Pattern(40000, 2);  // runs past the slot's end
  ASSERT_TRUE(WriteDataFile(path, slots));
  const auto bytes = testing::ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), 2u * 32768 + 40000);
  EXPECT_TRUE(std::equal(slots[2].Raw->begin(), slots[2].Raw->end(), bytes.begin() + 65536));
  const auto slot1 = EncodeSlot(slots[1]);
  EXPECT_TRUE(std::equal(slot1.begin(), slot1.end(), bytes.begin() + 32768));
  EXPECT_EQ(bytes[32768 + 612], 0);  // unwritten space reads as zeros

  // Writing again over the longer file must cut it down to 65536 bytes, and two blank slots still
  // take their full room.
  ASSERT_TRUE(WriteDataFile(path, std::vector<SlotSpec>(2)));
  EXPECT_EQ(std::filesystem::file_size(path), 65536u);
  EXPECT_FALSE(WriteDataFile(folder / "missing/record_0.tag", slots));
  EXPECT_FALSE(WriteIndex(folder / "missing/", IndexSpec{}));
}

TEST(Writer, PicturesDecodeAtTheirSizeAndShowTheFrameNumber) {
  for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}}) {
    SCOPED_TRACE(::testing::Message() << width << "x" << height);
    RgbPicture eight;
    RgbPicture one;
    ASSERT_TRUE(Decode(EncodeJpeg(DrawScene(width, height, 8)), eight));
    ASSERT_TRUE(Decode(EncodeJpeg(DrawScene(width, height, 1)), one));
    EXPECT_EQ(eight.Width, width);
    EXPECT_EQ(eight.Height, height);
    // Middle of the top bar and of the lower left bar of the first digit:
    // lit for 8, dark for 1, which has only its right-hand bars.
    const int digit = height / 4;
    // For height 288 the digit is 72 high, its left and top edges are at 24 and its strokes are 9
    // thick, giving the points (42, 28) and (28, 78).
    const int left = 2 * (digit / 6);
    const int stroke = digit / 8;
    const int top = left;
    const struct {
      int X, Y;
    } segments[] = {{left + digit / 4, top + stroke / 2}, {left + stroke / 2, top + digit * 3 / 4}};
    for (const auto& s : segments) {
      EXPECT_GT(Brightness(eight, s.X, s.Y), 200);
      EXPECT_LT(Brightness(one, s.X, s.Y), 60);
    }
  }
  RgbPicture drawn = DrawScene(352, 288, 5);
  EXPECT_NE(drawn.Rgb, DrawScene(352, 288, 6).Rgb);
  EXPECT_NE(drawn.Rgb, DrawScene(352, 288, -5).Rgb);
  RgbPicture none;
  EXPECT_FALSE(Decode(testing::Pattern(1000, 1), none));
}

// The sample's frame numbers and stamps agree with the player's order.
TEST(Sample, FramesRunOldestToNewestOneSecondApart) {
  const IndexSpec sample = SampleIndex();
  recording::RecordingIndex index = recording::RecordingIndex::Parse(EncodeIndex(sample).data());
  ASSERT_TRUE(index.Wrapped());
  ASSERT_EQ(index.FrameTotal(), 2042);
  for (std::int32_t frame = 0; frame < 2042; ++frame) {
    // LocateFrame goes from play order to a place, SampleFrameAt from a place back to the frame
    // number; they must undo each other for every frame.
    const auto where = recording::LocateFrame(index, frame);
    ASSERT_TRUE(where);
    ASSERT_EQ(SampleFrameAt(where->File, where->Slot), frame);
  }
  // Stamps become a plain count of seconds, so steps over midnight and New Year compare like any
  // other. Inside, std::chrono::seconds is spelled out because the lambda's own name hides the
  // short one.
  auto seconds = [](const SlotStamp& s) {
    using namespace std::chrono;
    const sys_days day{year{2000 + s.Year} / s.Month / s.Day};
    return (day + hours{s.Hour} + minutes{s.Minute} + std::chrono::seconds{s.Second}).time_since_epoch().count();
  };
  const SlotStamp first = SampleStamp(0);
  EXPECT_EQ(std::tie(first.Year, first.Month, first.Day, first.Hour, first.Minute, first.Second),
            std::make_tuple(24, 12, 31, 23, 40, 5));
  // The range starts before frame 0 and runs past the last, 2041. Frame 1195 falls on midnight, 19
  // minutes 55 seconds after 23:40:05, so the year turns within it.
  for (std::int64_t frame = -5; frame < 2043; ++frame) {
    ASSERT_EQ(seconds(SampleStamp(frame + 1)) - seconds(SampleStamp(frame)), 1) << frame;
  }
  EXPECT_EQ(SampleStamp(2041).Year, 25);
}

}  // namespace
}  // namespace kesto::writer
