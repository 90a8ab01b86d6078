// Snapshots on FakeWindow: numbering, never overwriting, the folder made again, frames without a picture.
#include "tests/player/player_fixture.h"
#include "tests/support/links.h"

namespace kesto::player::testing {
namespace {

// Takes snapshots through the player on a fake window and checks both results: the files in the
// capture folder and the box that reports them. A test opens a written recording, which normally
// shows frame 0 and leaves its bytes in the temporary picture, and may step on before it calls
// TakeSnapshot. That call saves the temporary picture in CaptureDir under CaptureBaseName plus a
// number and reports the outcome in a box. Capturing is set while the box is open, and ShowFrame
// leaves the picture alone for that time.
class SnapshotTest : public PlayerTest {
 protected:
  // Plain joining works only because CaptureDir ends in a '/'.
  std::string Capture(const std::string& name) const { return player_.Context().CaptureDir + name; }
  const std::string savedPrefix = texts::MainText(texts::TextKey::SavedToText);
};

TEST_F(SnapshotTest, ClicksOnOneFrameAreNumberedAndHoldTheSlotBytes) {
  Open(WriteGoodRecording(3));
  player_.StepForward();
  fs::create_directories(player_.Context().CaptureDir);
  // Frame 1 is stamped 09:00:01, so the three clicks share the base name 100401_090001_ and differ
  // only in the number, which counts up from 1.
  for (int i = 0; i < 3; ++i) player_.TakeSnapshot();
  for (const char* name : {"100401_090001_1.jpg", "100401_090001_2.jpg", "100401_090001_3.jpg"}) {
    EXPECT_EQ(ReadText(Capture(name)), AsText(FramePicture(1))) << name;
  }
  ASSERT_EQ(window_.messages.size(), 3u);
  EXPECT_EQ(window_.messages[0].Text, savedPrefix + player_.Context().CaptureDir);
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::None);
  // Had the flag stayed set, later ShowFrame calls would answer FrameOk without drawing anything.
  EXPECT_FALSE(player_.Context().Capturing);
}

TEST_F(SnapshotTest, ExistingFilesAreNeverOverwrittenAndAFullStampSaysSo) {
  Open(WriteGoodRecording(1));
  // An ofstream creates no folders, so the folder has to be there before the file is planted.
  fs::create_directories(player_.Context().CaptureDir);
  { std::ofstream(Capture("100401_090000_1.jpg")) << "keep me"; }
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090000_1.jpg")), "keep me");
  EXPECT_EQ(ReadText(Capture("100401_090000_2.jpg")), AsText(FramePicture(0)));

  // With 1 and 2 already present, this takes every remaining number up to 999, the last one a
  // stamp may use.
  for (int n = 3; n <= 999; ++n) std::ofstream(Capture("100401_090000_" + std::to_string(n) + ".jpg")) << n;
  window_.messages.clear();
  player_.TakeSnapshot();
  EXPECT_FALSE(fs::exists(Capture("100401_090000_1000.jpg")));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::Error);
}

TEST_F(SnapshotTest, ARemovedFolderIsCreatedAgain) {
  Open(WriteGoodRecording(1));
  // Opening must not have made the folder, or the snapshot below would prove nothing about
  // creating it.
  ASSERT_FALSE(fs::exists(player_.Context().CaptureDir));
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090000_1.jpg")), AsText(FramePicture(0)));
}

TEST_F(SnapshotTest, NameAlwaysMatchesThePictureAfterAnUnreadableFrame) {
  std::vector<writer::SlotSpec> slots{GoodSlot(0), GoodSlot(1), GoodSlot(2)};
  slots[2].JpegLength = 65535;  // runs past the end of the file
  Open(WriteRecording(slots));
  player_.StepForward();
  player_.StepForward();
  // The number has moved on to 2 while the temporary picture and the base name are still frame
  // 1's.
  ASSERT_EQ(window_.frameNumberText, "2");
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090001_1.jpg")), AsText(FramePicture(1)));
  // A file of this name would carry frame 2's time over frame 1's picture.
  EXPECT_FALSE(fs::exists(Capture("100401_090002_1.jpg")));
}

TEST_F(SnapshotTest, AFrameWithoutJpegDataSavesNothing) {
  std::vector<writer::SlotSpec> slots{GoodSlot(0), GoodSlot(1)};
  slots[1].Jpeg.clear();  // the slot says its JPEG is 0 bytes long
  Open(WriteRecording(slots));
  player_.StepForward();
  ASSERT_EQ(window_.frameNumberText, "1");
  player_.TakeSnapshot();
  // is_empty throws for a folder that does not exist, so this also shows that the folder is made
  // before the copy is refused.
  EXPECT_TRUE(fs::is_empty(player_.Context().CaptureDir));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::Error);
  EXPECT_EQ(window_.messages[0].Details, player_.Context().TempPicturePath + "\nthe frame holds no picture data");
}

TEST_F(SnapshotTest, ALinkInPlaceOfTheFolderIsNotFollowed) {
  Open(WriteGoodRecording(1));
  const std::string elsewhere = root_ + "elsewhere";
  fs::create_directories(elsewhere);
  std::string folder = player_.Context().CaptureDir;
  folder.pop_back();  // the link's own name, without the '/'
  if (!kesto::testing::MakeJunction(elsewhere, folder)) GTEST_SKIP() << kesto::testing::NoLinksHere;
  player_.TakeSnapshot();
  // Nothing may be written through the link into the folder it points to.
  EXPECT_TRUE(fs::is_empty(elsewhere));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
#ifdef _WIN32
  EXPECT_EQ(window_.messages[0].Details, player_.Context().CaptureDir + "\na link or reparse point, not followed");
#else
  EXPECT_EQ(window_.messages[0].Details, player_.Context().CaptureDir + "\na symbolic link, not followed");
#endif
}

TEST_F(SnapshotTest, NothingToCopyIsAnErrorNotAConfirmation) {
  // A recording whose first frame is bad: no temporary picture exists yet.
  std::vector<writer::SlotSpec> slots{GoodSlot(0)};
  slots[0].Magic = 0;
  Open(WriteRecording(slots));
  player_.TakeSnapshot();
  EXPECT_TRUE(fs::is_empty(player_.Context().CaptureDir));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
}

TEST_F(SnapshotTest, ShowFrameWaitsWhileTheConfirmationIsOpen) {
  Open(WriteGoodRecording(3));
  // The confirmation is modal; playback dispatched beneath it must not
  // replace the picture being copied.
  std::vector<FrameStatus> during;
  window_.onMessage = [&] {
    EXPECT_TRUE(player_.Context().Capturing);
    // The status is only collected here; comparing it after the snapshot also proves that the hook
    // ran exactly once.
    during.push_back(player_.ShowFrame(2));
  };
  player_.TakeSnapshot();
  EXPECT_EQ(during, std::vector<FrameStatus>{FrameOk});
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_FALSE(player_.Context().Capturing);
  // The hook refers to a local of this test, so it is taken off the window before that local goes
  // out of scope.
  window_.onMessage = nullptr;
  EXPECT_EQ(player_.ShowFrame(2), FrameOk);
  EXPECT_EQ(window_.frameNumberText, "2");
}

TEST_F(SnapshotTest, ZoomShowsTheTemporaryPicture) {
  Open(WriteGoodRecording(1));
  player_.Zoom();
  EXPECT_EQ(window_.zoomed, std::vector<std::string>{player_.Context().TempPicturePath});
}

}  // namespace
}  // namespace kesto::player::testing
