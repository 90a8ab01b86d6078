// Looking closely on FakeWindow: each adjustment and the averaging drawn as
// the decoded frame changed by them, at once and while playing; the line
// over the picture; back to the picture as recorded; snapshots untouched;
// the saved view's PNG and record, and never over a file.
#include <cmath>
#include <regex>

#include "imaging/adjustments.h"
#include "imaging/jpeg_picture.h"
#include "jobs/saved_view.h"
#include "recording/frame_reader.h"
#include "tests/player/player_fixture.h"
#include "tests/support/png_reading.h"
#include "tests/support/still_scene.h"

namespace kesto::player::testing {
namespace {

// Runs the player on a small recording of six still-scene slots and holds what reaches the window,
// the snapshot and the saved PNG against the same JPEGs decoded and adjusted here. SetUp writes
// the slots to disk and opens them. The tests then change the view through the player and read the
// results from the counters and last picture in window_. slots_ keeps the recorded bytes, so
// expected pictures come from them and not from the player's own state.
class AdjustingTest : public PlayerTest {
 protected:
  // The order matters: the scene's size and noise go into the slots, and the recording has to be
  // on disk before Open. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    PlayerTest::SetUp();
    scene_.Width = 96;
    scene_.Height = 64;
    scene_.NoiseSigma = 12;
    slots_ = kesto::testing::StillSceneSlots(scene_, 6);
    fs::create_directories(root_ + "still");
    ASSERT_TRUE(kesto::testing::WriteStillRecording(root_ + "still/", slots_));
    Open(root_ + "still/");
    ASSERT_EQ(player_.Context().State, StateLoaded);
  }

  // Frame n as the decoder gives it at its own size.
  imaging::RgbImage Decoded(int n) const {
    // The checks below are EXPECT because ASSERT returns without a value and would not compile in
    // this function. n is not checked and has to lie in 0 to 5.
    imaging::JpegPicture picture;
    EXPECT_TRUE(picture.LoadBytes(slots_[n].Jpeg.data(), slots_[n].Jpeg.size()));
    imaging::RgbImage decoded(picture.Width(), picture.Height());
    EXPECT_TRUE(picture.Draw(decoded.View()).ok);
    return decoded;
  }
  // The picture is taken by value since ApplyAdjustments works in place; the caller's plain copy
  // stays usable for the next case.
  static imaging::RgbImage Adjusted(imaging::RgbImage picture, const imaging::Adjustments& adjust) {
    imaging::ApplyAdjustments(adjust, picture);
    return picture;
  }

  kesto::testing::StillScene scene_;
  std::vector<writer::SlotSpec> slots_;
};

TEST_F(AdjustingTest, EachControlDrawsTheDecodedFrameAsTheAdjustmentsMakeIt) {
  player_.GoToFrame(2);
  struct Case {
    const char* Name;
    imaging::Adjustments Adjust;
  };
  std::vector<Case> cases(5);
  cases[0] = {"brightness", {}};
  cases[0].Adjust.Brightness = 40;
  cases[1] = {"contrast", {}};
  cases[1].Adjust.Contrast = 1.8;
  cases[2] = {"gamma", {}};
  cases[2].Adjust.Gamma = 2.2;
  cases[3] = {"auto-levels", {}};
  cases[3].Adjust.AutoLevels = true;
  cases[4] = {"sharpen", {}};
  cases[4].Adjust.SharpenAmount = 2;
  cases[4].Adjust.SharpenRadius = 1.5;
  const imaging::RgbImage plain = Decoded(2);
  for (const Case& c : cases) {
    const int before = window_.adjustedDraws;
    player_.SetAdjustments(c.Adjust);
    EXPECT_EQ(window_.adjustedDraws, before + 1) << c.Name << ": shown at once";
    // Always computed from the plain frame with this case's values alone, so a control still on
    // from the case before would show up as a difference.
    const imaging::RgbImage expected = Adjusted(plain, c.Adjust);
    EXPECT_EQ(window_.adjustedPicture.Width, 96) << c.Name;
    EXPECT_EQ(window_.adjustedPicture.Pixels, expected.Pixels) << c.Name;
    // Without this, an adjustment that did nothing on both sides would pass the comparison above.
    EXPECT_NE(window_.adjustedPicture.Pixels, plain.Pixels) << c.Name << " changes the picture";
  }

  // Back as recorded: the next draw is the decoded JPEG's again.
  player_.ResetAdjustments();
  EXPECT_EQ(player_.Adjust(), imaging::Adjustments{});
  EXPECT_EQ(window_.adjustedText, "");
  // Counted after the reset, so that a redraw made by the reset itself is not taken for the
  // step's.
  const int draws = window_.draws;
  const int adjusted = window_.adjustedDraws;
  player_.StepForward();
  EXPECT_EQ(window_.draws, draws + 1);
  EXPECT_EQ(window_.adjustedDraws, adjusted);
}

TEST_F(AdjustingTest, AveragingDrawsTheRoundedMeanOfTheFramesAroundTheShownOne) {
  player_.GoToFrame(3);
  player_.SetAverageCount(3);  // frames 2, 3 and 4
  const imaging::RgbImage a = Decoded(2), b = Decoded(3), c = Decoded(4);
  ASSERT_EQ(window_.adjustedPicture.Pixels.size(), b.Pixels.size());
  // A stride of 97 is no multiple of 3, so the samples move through all three channels: bytes 0,
  // 97 and 194 are channels 0, 1 and 2.
  for (std::size_t i = 0; i < b.Pixels.size(); i += 97) {
    // Dividing by 3.0 keeps the fraction for rounding: 10, 10 and 12 give 10.67 and so 11, where
    // whole-number division would give 10.
    const double mean = (a.Pixels[i] + b.Pixels[i] + c.Pixels[i]) / 3.0;
    ASSERT_EQ(window_.adjustedPicture.Pixels[i], static_cast<int>(std::lround(mean))) << "byte " << i;
  }
  EXPECT_EQ(window_.adjustedText, "已调整：平均 3 帧");
  player_.SetAverageCount(99);  // beyond the most: the most
  EXPECT_EQ(player_.AverageCount(), jobs::FrameAverager::MaxFrames);
}

TEST_F(AdjustingTest, TheLineOverThePictureNamesWhatIsOn) {
  imaging::Adjustments adjust;
  adjust.AutoLevels = true;
  player_.SetAdjustments(adjust);
  player_.SetAverageCount(8);
  EXPECT_EQ(window_.adjustedText, "已调整：自动色阶，平均 8 帧");
  // AutoLevels is still set in adjust, so it stays in the line; contrast keeps its default and is
  // not named.
  adjust.Brightness = -20;
  adjust.Gamma = 1.5;
  adjust.SharpenAmount = 1;
  player_.SetAdjustments(adjust);
  // A count of 1 means no averaging, which takes that part out of the line.
  player_.SetAverageCount(1);
  EXPECT_EQ(window_.adjustedText, "已调整：自动色阶，亮度，伽马，锐化");
  player_.ResetAdjustments();
  EXPECT_EQ(window_.adjustedText, "");
  EXPECT_EQ(player_.AverageCount(), 1);
}

TEST_F(AdjustingTest, PlaybackDrawsEveryFrameAdjustedAndSnapshotsKeepTheSlotBytes) {
  imaging::Adjustments adjust;
  adjust.Brightness = 30;
  player_.SetAdjustments(adjust);
  window_.speedPosition = 10;
  player_.SpeedChange();
  const int before = window_.adjustedDraws;
  player_.PlayButtonPress();
  // Checked straight after the button press, so playback has run to the end by then. Frame 0 was
  // already shown, which leaves five draws for six frames.
  EXPECT_EQ(window_.adjustedDraws, before + 5);  // frames 1 to 5
  EXPECT_EQ(window_.adjustedPicture.Pixels, Adjusted(Decoded(5), adjust).Pixels);

  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(player_.Context().CaptureDir + "100401_090001_1.jpg"), AsText(slots_[5].Jpeg));
}

TEST_F(AdjustingTest, TheSavedViewIsTheVisiblePartAdjustedWithItsRecord) {
  player_.GoToFrame(4);
  imaging::Adjustments adjust;
  adjust.Brightness = 40;
  player_.SetAdjustments(adjust);
  // Columns 10 to 49 and rows 8 to 37, wholly inside the 96 by 64 frame.
  window_.visiblePart = jobs::PictureRegion{10, 8, 40, 30};
  player_.SaveView();
  const std::string png = player_.Context().CaptureDir + "100401_090001_1.png";
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, texts::MainText(texts::TextKey::SavedToText) + png);
  const auto saved = kesto::testing::ReadPng(png);
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->width, 40);
  ASSERT_EQ(saved->height, 30);
  // By hand: the decoded frame's pixel, 40 levels brighter.
  const imaging::RgbImage plain = Decoded(4);
  // The four corners but one and an inner point: saved pixel 39,29 is pixel 49,37 of the frame,
  // which catches a shifted or short cut.
  for (const auto& [x, y] : {std::pair{0, 0}, {39, 0}, {17, 13}, {39, 29}}) {
    for (int channel = 0; channel < 3; ++channel) {
      const int recorded = plain.Row(8 + y)[(10 + x) * 3 + channel];
      // Bright values stop at 255: a recorded 230 becomes 255, not 270.
      EXPECT_EQ(saved->Row(y)[x * 3 + channel], std::min(255, recorded + 40)) << x << "," << y;
    }
  }

  // The record's values make the same picture again on another path.
  const std::string record = ReadText(jobs::RecordPath(png));
  // The matches point into record, which has to stay alive and unchanged while they are read.
  std::smatch found;
  ASSERT_TRUE(std::regex_search(
      record, found,
      std::regex(R"re("frame":(\d+),.*"visible":\{"x":(\d+),"y":(\d+),"width":(\d+),"height":(\d+)\},)re"
                 R"re("adjustments":\[\{"step":"brightness","value":(-?\d+)\}\],"average":(\d+),)re")))
      << record;
  EXPECT_NE(record.find("\"program\":\"kesto-player\""), std::string::npos) << record;
  // Filled from the record's text alone: group 1 is the frame, 2 to 5 the region, 6 the brightness
  // and 7 the average count.
  jobs::ViewRequest again;
  again.Frame = std::stoi(found[1]);
  again.Visible = jobs::PictureRegion{std::stoi(found[2]), std::stoi(found[3]), std::stoi(found[4]),
                                      std::stoi(found[5])};
  again.Adjust.Brightness = std::stod(found[6]);
  again.Average = std::stoi(found[7]);
  recording::ReadableRecording recording;
  ASSERT_NE(recording.Open(root_ + "still/"), recording::OpenUnknown);
  jobs::FrameAverager averager(recording.Reader(), recording.TotalFrames());
  const auto made = jobs::MakeView(recording.Set(), averager, again);
  ASSERT_TRUE(std::holds_alternative<jobs::MadeView>(made));
  EXPECT_EQ(std::get<jobs::MadeView>(made).Picture.Pixels, saved->pixels);
  // Kept for the report.
  ASSERT_FALSE(player_.MadeOutputs().empty());
  EXPECT_EQ(player_.MadeOutputs().back().Path, png);
}

TEST_F(AdjustingTest, AViewTakesTheNextFreeNameAndTheWholeFrameWhenNotZoomed) {
  player_.GoToFrame(4);
  fs::create_directories(player_.Context().CaptureDir);
  const std::string capture = player_.Context().CaptureDir + "100401_090001_";
  { std::ofstream(capture + "1.png.json") << "keep me"; }
  // Only the record's name is taken for number 1, yet the picture skips that number too, so a view
  // never pairs with another file's record.
  player_.SaveView();
  EXPECT_FALSE(fs::exists(capture + "1.png"));
  EXPECT_EQ(ReadText(capture + "1.png.json"), "keep me");
  const auto saved = kesto::testing::ReadPng(capture + "2.png");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->pixels, Decoded(4).Pixels);  // nothing on: the frame as decoded, whole
}

}  // namespace
}  // namespace kesto::player::testing
