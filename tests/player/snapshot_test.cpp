// Snapshots on FakeWindow: numbering, never overwriting, the folder made again, frames without a picture;
// where the snapshot folder goes, and showing it.
#include "os/file.h"
#include "os/output_file.h"
#include "player/snapshot_folder.h"
#include "tests/player/player_fixture.h"
#include "tests/support/deep_folder.h"
#include "tests/support/links.h"
#ifndef _WIN32
#include "tests/support/read_only_folder.h"
#endif

namespace kesto::player::testing {
namespace {

// Adds to the player fixture the path of a file in the snapshot folder and the words that open the
// confirmation box. The tests drive the player through its commands and then judge it by the files
// on disk and by the boxes the fake window recorded.
class SnapshotTest : public PlayerTest {
 protected:
  // Reads CaptureDir at each call, so it follows a folder chosen later. The name is joined on
  // directly, which relies on CaptureDir ending in '/'.
  std::string Capture(const std::string& name) const { return player_.Context().CaptureDir + name; }
  const std::string savedPrefix = texts::MainText(texts::TextKey::SavedToText);
};

TEST_F(SnapshotTest, ClicksOnOneFrameAreNumberedAndHoldTheSlotBytes) {
  Open(WriteGoodRecording(3));
  // Open shows frame 0, so one step shows frame 1, stamped 09:00:01. That stamp gives the names
  // below their "100401_090001_" and the files the bytes of FramePicture(1).
  player_.StepForward();
  fs::create_directories(player_.Context().CaptureDir);
  for (int i = 0; i < 3; ++i) player_.TakeSnapshot();
  for (const char* name : {"100401_090001_1.jpg", "100401_090001_2.jpg", "100401_090001_3.jpg"}) {
    EXPECT_EQ(ReadText(Capture(name)), AsText(FramePicture(1))) << name;
  }
  ASSERT_EQ(window_.messages.size(), 3u);
  // The box names the file.
  EXPECT_EQ(window_.messages[0].Text, savedPrefix + os::ShownPath(Capture("100401_090001_1.jpg")));
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::None);
  // Were this still set after the box closed, ShowFrame would go on leaving the old frame in
  // place.
  EXPECT_FALSE(player_.Context().Capturing);
}

TEST_F(SnapshotTest, ExistingFilesAreNeverOverwrittenAndAFullStampSaysSo) {
  Open(WriteGoodRecording(1));
  // An ofstream makes no folders, so without this the "keep me" file would silently not be written
  // and number 1 would be free.
  fs::create_directories(player_.Context().CaptureDir);
  { std::ofstream(Capture("100401_090000_1.jpg")) << "keep me"; }
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090000_1.jpg")), "keep me");
  EXPECT_EQ(ReadText(Capture("100401_090000_2.jpg")), AsText(FramePicture(0)));

  // Numbers 1 and 2 are taken by now, so this fills the stamp up to 999. Each stream is a
  // temporary, closed at the end of its statement, so the files are complete before the next
  // snapshot.
  for (int n = 3; n <= 999; ++n) std::ofstream(Capture("100401_090000_" + std::to_string(n) + ".jpg")) << n;
  // Drops the confirmation of the first snapshot, so that the count below is of the second one's
  // box alone.
  window_.messages.clear();
  player_.TakeSnapshot();
  // Numbering ends at 999: with all of those taken the snapshot fails and does not go on to a
  // fourth digit.
  EXPECT_FALSE(fs::exists(Capture("100401_090000_1000.jpg")));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::Error);
}

TEST_F(SnapshotTest, ARemovedFolderIsCreatedAgain) {
  Open(WriteGoodRecording(1));
  // Opening a recording makes no snapshot folder, so the file found below shows that TakeSnapshot
  // made it.
  ASSERT_FALSE(fs::exists(player_.Context().CaptureDir));
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090000_1.jpg")), AsText(FramePicture(0)));
}

// The number on screen names the frame asked for, but a failed read leaves both the temporary
// picture and the snapshot name as they were. After stepping to frame 2 the window says "2", while
// a snapshot still saves frame 1 under frame 1's stamp.
TEST_F(SnapshotTest, NameAlwaysMatchesThePictureAfterAnUnreadableFrame) {
  std::vector<writer::SlotSpec> slots{GoodSlot(0), GoodSlot(1), GoodSlot(2)};
  slots[2].JpegLength = 65535;  // runs past the end of the file
  Open(WriteRecording(slots));
  player_.StepForward();
  player_.StepForward();
  ASSERT_EQ(window_.frameNumberText, "2");
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(Capture("100401_090001_1.jpg")), AsText(FramePicture(1)));
  EXPECT_FALSE(fs::exists(Capture("100401_090002_1.jpg")));
}

// Unlike a failed read, an empty picture does replace the temporary picture and the name. The
// snapshot thus finds an empty file to copy, and must report an error instead of leaving an empty
// .jpg.
TEST_F(SnapshotTest, AFrameWithoutJpegDataSavesNothing) {
  std::vector<writer::SlotSpec> slots{GoodSlot(0), GoodSlot(1)};
  slots[1].Jpeg.clear();  // the slot says its JPEG is 0 bytes long
  Open(WriteRecording(slots));
  player_.StepForward();
  ASSERT_EQ(window_.frameNumberText, "1");
  player_.TakeSnapshot();
  EXPECT_FALSE(fs::exists(player_.Context().CaptureDir));  // nothing kept, nothing made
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
  // The link leads to an existing, empty folder, so a snapshot written through it would show up
  // here.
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
  // Open shows frame 0, which fails on its magic before a temporary picture is written.
  slots[0].Magic = 0;
  Open(WriteRecording(slots));
  player_.TakeSnapshot();
  EXPECT_FALSE(fs::exists(player_.Context().CaptureDir));  // nothing kept, nothing made
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "图片保存失败！");
}

TEST_F(SnapshotTest, ShowFrameWaitsWhileTheConfirmationIsOpen) {
  Open(WriteGoodRecording(3));
  // The confirmation is modal; playback dispatched beneath it must not
  // replace the picture being copied.
  std::vector<FrameStatus> during;
  // Runs inside TakeSnapshot, while the box is up. The results are collected and compared
  // afterwards, which also proves that the box came up exactly once.
  window_.onMessage = [&] {
    EXPECT_TRUE(player_.Context().Capturing);
    during.push_back(player_.ShowFrame(2));
  };
  player_.TakeSnapshot();
  // ShowFrame answers FrameOk although it changed nothing: the number is still "0".
  EXPECT_EQ(during, std::vector<FrameStatus>{FrameOk});
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_FALSE(player_.Context().Capturing);
  // The callback refers to a local of this test, while window_ belongs to the fixture and outlives
  // it.
  window_.onMessage = nullptr;
  // The call made under the box must not count as having shown frame 2. If it did, this one would
  // be skipped as a repeat and the number would stay "0".
  EXPECT_EQ(player_.ShowFrame(2), FrameOk);
  EXPECT_EQ(window_.frameNumberText, "2");
}

TEST_F(SnapshotTest, AChosenFolderIsMadeWithWhatIsAboveItAtTheFirstSnapshot) {
  Open(WriteGoodRecording(1));
  const std::string chosen = root_ + "pictures/Kesto-Player/capture";
  player_.SetSnapshotFolder(chosen);
  player_.SetSnapshotFolder("");  // keeps the folder there is
  EXPECT_EQ(player_.Context().CaptureDir, chosen + "/");
  // Choosing only records the path; three levels of folders are still to be made by the snapshot.
  EXPECT_FALSE(fs::exists(root_ + "pictures"));
  player_.TakeSnapshot();
  EXPECT_EQ(ReadText(chosen + "/100401_090000_1.jpg"), AsText(FramePicture(0)));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, savedPrefix + os::ShownPath(chosen + "/100401_090000_1.jpg"));
  EXPECT_FALSE(fs::exists(root_ + "capture"));
}

// A recording and a chosen snapshot folder far deeper than an ordinary
// Windows path may go.
TEST_F(SnapshotTest, ARecordingAndTheFolderMayLieDeep) {
  const std::string deep = kesto::testing::DeepFolderBelow(root_ + "deep/");
  // WriteRecording puts root_ in front of the name it is given, so root_ is cut off the deep path
  // here.
  Open(WriteGoodRecording(2, deep.substr(root_.size()) + "/rec"));
  ASSERT_EQ(player_.Recording().DataFilePath(0), deep + "/rec/record_0.tag");
  const std::string chosen = deep + "/capture";
  player_.SetSnapshotFolder(chosen);
  player_.StepForward();
  player_.TakeSnapshot();
  EXPECT_EQ(os::ReadWholeFile(chosen + "/100401_090001_1.jpg", 1 << 20), AsText(FramePicture(1)));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, savedPrefix + os::ShownPath(chosen + "/100401_090001_1.jpg"));
  // Just the finished picture may be there, with no partial or helper file left beside it.
  EXPECT_EQ(os::FolderEntries(chosen), std::vector<std::string>{"100401_090001_1.jpg"});
}

TEST_F(SnapshotTest, TheFolderIsShownOrNamed) {
  const std::string folder = player_.Context().CaptureDir;
  const std::string notYet = "收藏夹还没有图片，第一次截图时建立：" + os::ShownPath(folder);
  const std::string notShown = "无法打开文件管理器，收藏夹位于：" + os::ShownPath(folder);
  const struct {
    bool made, browserShows;
    std::size_t opened;
    std::string box;
  } cases[] = {{false, true, 0, notYet}, {true, true, 1, ""}, {true, false, 1, notShown}};
  // The order of the cases matters: the folder made in the second is still there for the third, so
  // the case without a folder has to come first. There the browser is not asked at all; in the
  // last it is asked once, refuses, and the box names the folder instead.
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "made " << c.made << ", browser " << c.browserShows);
    if (c.made) fs::create_directories(folder);
    window_.browserShows = c.browserShows;
    window_.openedFolders.clear();
    window_.messages.clear();
    player_.OpenSnapshotFolder();  // without a recording too
    EXPECT_EQ(window_.openedFolders.size(), c.opened);
    if (c.opened > 0) {
      EXPECT_EQ(window_.openedFolders[0], folder);
    }
    ASSERT_EQ(window_.messages.size(), c.box.empty() ? 0u : 1u);
    if (!c.box.empty()) {
      EXPECT_EQ(window_.messages[0].Text, c.box);
    }
  }
}

// Where snapshots go when nothing was chosen: "capture" under the start
// folder, unless it holds a recording, is the program's own or takes no
// files. Choosing makes nothing.
TEST(SnapshotFolderTest, TheStartFolderIsUsedOnlyWhereItIsHarmless) {
  const kesto::testing::TempFolder temp;
  const std::string root = temp.Path();
  const std::string pictures = root + "Pictures";
  const std::string elsewhere = pictures + "/Kesto-Player/capture/";
  // Makes a folder under the root holding small files of the given names, and returns its path
  // without a closing '/'. The files hold just "x", so a recording is recognised here by file
  // names, not by contents.
  const auto folderWith = [&](const std::string& name, const std::vector<std::string>& files) {
    const std::string folder = root + name;
    fs::create_directories(folder);
    for (const std::string& file : files) std::ofstream(folder + "/" + file) << "x";
    return folder;
  };
  const std::string program = folderWith("program", {"kesto-player"});
  const struct {
    std::string start, program;
    bool harmless;
  } cases[] = {
      {folderWith("plain", {"notes.txt", "tag", "index.cfg.old"}), program, true},
      {folderWith("card", {"index.cfg", "record_0.tag"}), program, false},
      {folderWith("copy", {"INDEX.CFG"}), program, false},
      {folderWith("single", {"Clip.TAG"}), program, false},
      {program, program, false},
      {program + "/.", program, false},  // the same folder by another name
      {folderWith("capture-there/capture", {}) + "/..", program, true},
      {root + "gone", program, false},
  };
  // Names match in any case, as INDEX.CFG and Clip.TAG show, but they must match whole: "tag" has
  // no extension and "index.cfg.old" ends in another one, so "plain" stays usable. A start folder
  // that does not exist can take no files and falls back to the pictures folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    const std::string chosen = player::SnapshotFolderFor({c.start, c.program, pictures});
    // A usable start folder is kept as it was spelled, so the "/.." case gives a path ending in
    // "capture/../capture/".
    EXPECT_EQ(chosen, c.harmless ? c.start + "/capture/" : elsewhere);
  }
  // Several cases chose a folder below this one, and "plain" chose its own "capture", yet neither
  // was made.
  EXPECT_FALSE(fs::exists(pictures));
  EXPECT_FALSE(fs::exists(root + "plain/capture"));
  // Deeper than an ordinary Windows path: the start folder's "capture",
  // unless it holds a recording or the program.
  const std::string deep = kesto::testing::DeepFolderBelow(root + "deep/");
  ASSERT_TRUE(os::MakeDirectories(deep + "/card").Ok());
  ASSERT_TRUE(os::WriteNewOutput(deep + "/card/index.cfg", std::vector<std::uint8_t>{0}).Ok());
  // The recording lies one level down, in "card", and does not count against the folder above it.
  EXPECT_EQ(player::SnapshotFolderFor({deep, program, pictures}), deep + "/capture/");
  EXPECT_EQ(player::SnapshotFolderFor({deep + "/card", program, pictures}), elsewhere);
  // "card/.." is the deep folder itself, passed here as the program's folder too, so it is refused
  // although the two paths differ as text.
  EXPECT_EQ(player::SnapshotFolderFor({deep + "/card/..", deep, pictures}), elsewhere);
#ifndef _WIN32
  const std::string locked = folderWith("locked", {});
  const kesto::testing::ReadOnlyFolder readOnly(locked);
  // Skipping leaves the test at once, so a check added after this line would not run where the
  // folder cannot be made read-only.
  if (!readOnly.Active()) GTEST_SKIP() << kesto::testing::ReadOnlyFolder::WhyNot();
  EXPECT_EQ(player::SnapshotFolderFor({locked, program, pictures}), elsewhere);
#endif
}

TEST_F(SnapshotTest, ZoomShowsTheTemporaryPicture) {
  Open(WriteGoodRecording(1));
  player_.Zoom();
  // The zoom window is handed the path of the temporary picture, not its bytes, and just once.
  EXPECT_EQ(window_.zoomed, std::vector<std::string>{player_.Context().TempPicturePath});
}

}  // namespace
}  // namespace kesto::player::testing
