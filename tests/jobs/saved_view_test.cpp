// The average of the frames around a shown one and the saved view: a still
// noisy scene averaged towards its clean picture, frames left out and
// counted, decoded frames used again, and the view's PNG and record as new
// files only.
#include "jobs/saved_view.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>

#include "imaging/jpeg_picture.h"
#include "jobs/frame_averager.h"
#include "jobs/json_object.h"
#include "os/sha256.h"
#include "tests/support/file_contents.h"
#include "tests/support/jpeg_test_support.h"
#include "tests/support/png_reading.h"
#include "tests/support/still_scene.h"
#include "tests/support/temp_folder.h"
#include "writer/test_picture.h"

namespace kesto::jobs {
namespace {

using kesto::testing::Image;
using kesto::testing::TempFolder;

// Checks the average of frames around a shown one and the view saved from it. A FrameAverager
// reads through the recording's reader and keeps decoded frames and a running sum between calls,
// so the order of Average calls within a test matters, and Decodes tells how much was used again.
// MakeView takes an averager and a request and gives either a MadeView or a ViewFailure; WriteView
// then puts the PNG and its JSON record on disk. The AsImage overloads bring decoded and drawn
// pictures to the one type that the Psnr comparison takes.
Image AsImage(const imaging::RgbImage& picture) { return Image{picture.Width, picture.Height, 3, picture.Pixels}; }
Image AsImage(const writer::RgbPicture& picture) { return Image{picture.Width, picture.Height, 3, picture.Rgb}; }

// Twenty frames of a still camera with strong sensor noise; frame 5's slot
// holds no frame and frame 6 is a picture of another size.
class AveragingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_.Width = 96;
    scene_.Height = 64;
    scene_.NoiseSigma = 16;
    scene_.Quality = 92;
    slots_ = testing::StillSceneSlots(scene_, 20);
    slots_[5].Magic = 0;
    slots_[6].Jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 6));
    ASSERT_TRUE(testing::WriteStillRecording(folder_.Path(), slots_));
    ASSERT_NE(recording_.Open(folder_.Path()), recording::OpenUnknown);
  }

  testing::StillScene scene_;
  std::vector<writer::SlotSpec> slots_;
  TempFolder folder_;
  TempFolder out_;
  recording::ReadableRecording recording_;
};

// The window is given as first and last frame, both included. An even count puts the extra frame
// before the shown one: for frame 10 and a count of 8 it starts at 10 - 4 = 6 and ends at 13.
// Around frame 1 it would start at -3, so it moves to 0-7 and keeps its length; only a recording
// shorter than the count makes it shorter. A count of 99 is taken as 16, giving 2-17.
TEST_F(AveragingTest, TheWindowLiesAroundTheFrameAndMovesInwardsAtTheEnds) {
  using Span = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(FrameAverager::Window(10, 8, 20), (Span{6, 13}));
  EXPECT_EQ(FrameAverager::Window(10, 1, 20), (Span{10, 10}));
  EXPECT_EQ(FrameAverager::Window(1, 8, 20), (Span{0, 7}));
  EXPECT_EQ(FrameAverager::Window(19, 8, 20), (Span{12, 19}));
  EXPECT_EQ(FrameAverager::Window(2, 16, 5), (Span{0, 4}));
  EXPECT_EQ(FrameAverager::Window(10, 99, 20), (Span{2, 17})) << "at most sixteen";
}

TEST_F(AveragingTest, AveragingLiftsANoisyStillSceneTowardsItsCleanPicture) {
  // The same scene without noise, drawn and never encoded, is the truth that both results are
  // measured against.
  testing::StillScene clean = scene_;
  clean.NoiseSigma = 0;
  const Image truth = AsImage(testing::DrawStillFrame(clean, 14));
  FrameAverager averager(recording_.Reader(), recording_.TotalFrames());
  // A window of one is the noisy frame by itself, the baseline for the gain.
  const auto one = averager.Average(14, 1);
  ASSERT_TRUE(one.Ok()) << one.Error();
  const double single = testing::Psnr(truth, AsImage(*one->Picture));
  const auto eight = averager.Average(14, 8);
  ASSERT_TRUE(eight.Ok()) << eight.Error();
  // The window 10-17 stays clear of the spoiled frames 5 and 6, so all eight count.
  EXPECT_EQ(eight->Averaged, (std::vector<std::int32_t>{10, 11, 12, 13, 14, 15, 16, 17}));
  const double averaged = testing::Psnr(truth, AsImage(*eight->Picture));
  // Noise of eight frames falls to a third; the JPEG's own error stays.
  EXPECT_GT(averaged, single + 5) << single << " dB alone, " << averaged << " dB averaged";
}

TEST_F(AveragingTest, BadFramesAndOthersSizesAreLeftOutAndDecodedFramesUsedAgain) {
  FrameAverager averager(recording_.Reader(), recording_.TotalFrames());
  // The window is 0-7. Frame 5 holds no frame and frame 6 has another size, so six are averaged,
  // and only those six count as decodes.
  const auto around = averager.Average(4, 8);
  ASSERT_TRUE(around.Ok()) << around.Error();
  EXPECT_EQ(around->Averaged, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 7}));
  EXPECT_EQ(around->LeftOut, (std::vector<std::int32_t>{5, 6}));
  EXPECT_EQ(around->Picture->Width, 96);
  EXPECT_EQ(averager.Decodes(), 6);

  // A step on decodes the one frame that came into the window.
  ASSERT_TRUE(averager.Average(5 + 4, 8).Ok());  // 5 .. 12: five new
  const std::int64_t before = averager.Decodes();
  // The window moves from 5-12 to 6-13, so 13 is the one new frame. Frame 6 is inside but left out
  // again, which makes 7 the first averaged.
  const auto next = averager.Average(10, 8);
  ASSERT_TRUE(next.Ok());
  EXPECT_EQ(next->Averaged.front(), 6 + 1);
  EXPECT_EQ(averager.Decodes(), before + 1);

  // Shown, the other-sized frame stands alone, and the rest come back after.
  const auto odd = averager.Average(6, 8);
  ASSERT_TRUE(odd.Ok()) << odd.Error();
  EXPECT_EQ(odd->Averaged, (std::vector<std::int32_t>{6}));
  EXPECT_EQ(odd->Picture->Width, 64);
  const auto back = averager.Average(4, 8);
  ASSERT_TRUE(back.Ok());
  EXPECT_EQ(back->Averaged, around->Averaged);

  // The sum that follows the window is the sum a fresh averager makes.
  for (const std::int32_t frame : {11, 12, 15, 19, 8, 3}) {
    const auto stepped = averager.Average(frame, 5);
    ASSERT_TRUE(stepped.Ok()) << frame;
    FrameAverager fresh(recording_.Reader(), recording_.TotalFrames());
    const auto anew = fresh.Average(frame, 5);
    ASSERT_TRUE(anew.Ok());
    EXPECT_EQ(stepped->Averaged, anew->Averaged) << frame;
    // Equality is exact, pixel by pixel, so a frame that left the window must be gone from the sum
    // without a trace.
    EXPECT_EQ(stepped->Picture->Pixels, anew->Picture->Pixels) << frame;
  }

  // A bad neighbour is left out, but a bad shown frame is an error that names it. Frames run from
  // 0 to 19, so 20 and -1 lie just outside at either end.
  const auto bad = averager.Average(5, 8);
  ASSERT_FALSE(bad.Ok());
  EXPECT_NE(bad.Error().find("frame 5: "), std::string::npos) << bad.Error();
  EXPECT_FALSE(averager.Average(20, 1).Ok());
  EXPECT_FALSE(averager.Average(-1, 1).Ok());
}

// Two lowercase digits a byte, with a leading zero where needed: 10 gives 0a. The buffer holds
// both digits and the closing null.
std::string Hex(const os::Sha256Digest& digest) {
  std::string text;
  for (const std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST_F(AveragingTest, TheSavedViewIsTheVisiblePartAtTheFramesOwnPixelsAndSaysHowItWasMade) {
  FrameAverager averager(recording_.Reader(), recording_.TotalFrames());
  ViewRequest plain;
  plain.Frame = 12;
  plain.Visible = PictureRegion{8, 4, 40, 30};
  plain.Program = "kesto-test";
  plain.Version = "9.9";
  auto made = MakeView(recording_.Set(), averager, plain);
  // The reason is fetched only when the assertion fails, so std::get does not throw when a view
  // was made.
  ASSERT_TRUE(std::holds_alternative<MadeView>(made)) << std::get<ViewFailure>(made).Reason;
  ASSERT_TRUE(WriteView(out_ / "plain.png", std::get<MadeView>(made)).Ok());
  // The frame as decoded, one recorded pixel a file pixel.
  imaging::JpegPicture picture;
  // Decodes the slot's own JPEG without the averager, so the expected pixels do not depend on the
  // code under test for the average.
  ASSERT_TRUE(picture.LoadBytes(slots_[12].Jpeg.data(), slots_[12].Jpeg.size()));
  imaging::RgbImage whole(picture.Width(), picture.Height());
  ASSERT_TRUE(picture.Draw(whole.View()).ok);
  const auto png = testing::ReadPng(out_ / "plain.png");
  ASSERT_TRUE(png);
  EXPECT_EQ(png->pixels, imaging::CroppedImage(whole, 8, 4, 40, 30).Pixels);

  // Copies the plain request, so the frame and the visible part are the same and only the
  // adjustments can make the pixels differ.
  ViewRequest adjusted = plain;
  adjusted.Average = 4;
  adjusted.Adjust.AutoLevels = true;
  adjusted.Adjust.Brightness = 10;
  adjusted.Adjust.SharpenAmount = 1.5;
  made = MakeView(recording_.Set(), averager, adjusted);
  ASSERT_TRUE(std::holds_alternative<MadeView>(made));
  ASSERT_TRUE(WriteView(out_ / "adjusted.png", std::get<MadeView>(made)).Ok());
  const recording::FrameHeaderRead header = recording_.Reader().ReadHeader(12);
  ASSERT_TRUE(header.Location);
  const std::string folder = folder_.Path();
  // The levels automatic levels found, which only the picture tells.
  const std::string text = testing::ReadText(out_ / "adjusted.png.json");
  std::smatch levels;
  // The two levels are read out of the record and put back into the expected text below; every
  // other character is fixed, the order of the keys and the closing line break included.
  ASSERT_TRUE(std::regex_search(text, levels, std::regex(R"("auto-levels","low":(\d+),"high":(\d+))"))) << text;
  EXPECT_LT(std::stoi(levels[1]), std::stoi(levels[2]));
  // The digest is that of frame 12's recorded JPEG, although the picture is averaged from 10-13.
  // The adjustments are listed as average, levels, brightness, sharpen, and the sharpening radius
  // of 1 is the request's default, not set here.
  EXPECT_EQ(
      text,
      "{\"recording\":" + JsonQuoted(folder) +
          ",\"frame\":12,\"stamp\":\"2010-04-01T09:00:03\",\"date\":\"2010/04/01\","
          "\"time\":\"09:00:03\",\"data_file\":" +
          JsonQuoted(folder + "record_0.tag") + ",\"slot\":" + std::to_string(header.Location->Slot) +
          ",\"jpeg_sha256\":\"" + Hex(*os::Sha256Of(slots_[12].Jpeg)) +
          "\",\"frame_width\":96,\"frame_height\":64,\"visible\":{\"x\":8,\"y\":4,\"width\":40,\"height\":30},"
          "\"adjustments\":[{\"step\":\"average\",\"value\":4},{\"step\":\"auto-levels\",\"low\":" +
          levels[1].str() + ",\"high\":" + levels[2].str() +
          "},"
          "{\"step\":\"brightness\",\"value\":10},{\"step\":\"sharpen\",\"amount\":1.5,\"radius\":1}],"
          "\"average\":4,\"averaged\":[10,11,12,13],\"left_out\":[],\"program\":\"kesto-test\",\"version\":\"9.9\"}\n");
  const auto adjustedPng = testing::ReadPng(out_ / "adjusted.png");
  ASSERT_TRUE(adjustedPng);
  EXPECT_EQ(adjustedPng->width, 40);
  EXPECT_NE(adjustedPng->pixels, png->pixels);

  // The part reaches from x 60 to 100 in a picture 96 wide. It is refused, not cut to fit, and
  // VisibleMisses tells this failure from others.
  adjusted.Visible = PictureRegion{60, 0, 40, 10};
  made = MakeView(recording_.Set(), averager, adjusted);
  ASSERT_TRUE(std::holds_alternative<ViewFailure>(made));
  EXPECT_TRUE(std::get<ViewFailure>(made).VisibleMisses);
}

TEST_F(AveragingTest, AViewIsNeverWrittenOverAFileNorWithoutItsRecord) {
  FrameAverager averager(recording_.Reader(), recording_.TotalFrames());
  ViewRequest request;
  request.Frame = 3;
  const auto made = MakeView(recording_.Set(), averager, request);
  ASSERT_TRUE(std::holds_alternative<MadeView>(made));
  // A reference into the variant, which must stay alive and unassigned while both turns of the
  // loop write from it.
  const MadeView& view = std::get<MadeView>(made);
  const std::vector<std::uint8_t> mine = {'m', 'i', 'n', 'e'};
  // Each turn occupies one of the two names, the picture's or the record's; either one must stop
  // the whole write.
  for (const char* taken : {"v.png", "v.png.json"}) {
    // The folder is emptied first, so the file from the turn before neither blocks this write nor
    // spoils the count at the end.
    std::filesystem::remove_all(out_.Path());
    std::filesystem::create_directory(out_.Path());
    testing::WriteBytes(out_ / taken, mine);
    const os::Status written = WriteView(out_ / "v.png", view);
    ASSERT_FALSE(written.Ok()) << taken;
    EXPECT_EQ(written.Error(), out_ / taken + ": already exists; not replaced");
    EXPECT_EQ(testing::ReadWholeFile(out_ / taken), mine);
    // Nothing else: no picture without its record, no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out_.Path()), {}), 1) << taken;
  }
}

}  // namespace
}  // namespace kesto::jobs
