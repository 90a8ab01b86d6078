// Navigation on FakeWindow: the bar's scale, steps at both ends, the jump box.
#include "tests/player/player_fixture.h"
#include "tests/support/ring_index.h"

#include <cerrno>

#include "os/file.h"

namespace kesto::player::testing {
namespace {

class NavigationTest : public PlayerTest {
 protected:
  // An index that offers `frames` frames over a data file whose first
  // `goodSlots` slots hold pictures; the frames beyond read as errors.
  std::string WriteLongRecording(int frames, int goodSlots, const std::string& name = "long") {
    const std::string folder = root_ + name + "/";
    fs::create_directories(folder);
    // The index alone decides how many frames the player offers, so a test gets a range of 1000
    // frames while writing pictures for only a few of them.
    EXPECT_TRUE(writer::WriteIndex(folder, writer::SingleFileIndex(static_cast<std::uint32_t>(frames))));
    std::vector<writer::SlotSpec> slots;
    for (int n = 0; n < goodSlots; ++n) slots.push_back(GoodSlot(n));
    EXPECT_TRUE(writer::WriteDataFile(writer::DataFilePath(folder, 0), slots));
    return folder;
  }

  void ExpectOneNotLoadedMessage() {
    // A failed ASSERT returns from this helper only, before the clear below, so a stray message
    // also fails the checks that follow it.
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].Text, "你还没加载文件呢！");
    EXPECT_EQ(window_.messages[0].Icon, MessageIcon::Error);
    // Emptied so that a caller looping over commands can expect exactly one message again from the
    // next one.
    window_.messages.clear();
  }
};

// Up to 369 the bar has one step per frame and the scale stays 1. Beyond that the bar stays at 369
// steps and each stands for lastFrame / 369 frames.
TEST_F(NavigationTest, BarScaleFollowsTheLastFrame) {
  struct Case {
    int lastFrame;
    float scale;
    int maximum;
    std::vector<std::pair<int, int>> frameToBar;  // SetBarPosition
    std::vector<std::pair<int, int>> barToFrame;  // FrameFromBar
  };
  // For last frame 999 a step is about 2.707 frames: frame 500 gives 500 / 2.707 = 184.7,
  // truncated to 184, and step 184 gives back 184 * 2.707 = 498.1, truncated to 498. The round
  // trip therefore loses frames. Float rounding just under a whole number explains 368 for frame
  // 999 and 9998 for step 369 of 9999; a change to the arithmetic or its type would move these
  // values.
  const Case cases[] = {
      {999, 999.0f / 369.0f, 369, {{500, 184}, {999, 368}, {0, 0}}, {{184, 498}, {369, 999}, {0, 0}}},
      {199, 1.0f, 199, {{150, 150}, {199, 199}}, {{150, 150}}},
      {369, 1.0f, 369, {{369, 369}}, {{369, 369}}},
      {370, 370.0f / 369.0f, 369, {}, {}},
      {9999, 9999.0f / 369.0f, 369, {}, {{369, 9998}}},
      {0, 1.0f, 0, {{0, 0}}, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lastFrame);
    // A value that no case expects, so a maximum left over from the case before cannot pass for
    // one just set.
    window_.barMaximum = 1000;
    player_.SetFrameRange(c.lastFrame);
    EXPECT_FLOAT_EQ(player_.Context().BarScale, c.scale);
    EXPECT_EQ(window_.barMaximum, c.maximum);
    // Setting the range may not leave a suppression pending, or the user's next bar move would be
    // lost.
    EXPECT_FALSE(player_.Context().SuppressBarChange);
    for (auto [frame, bar] : c.frameToBar) {
      player_.SetBarPosition(frame);
      EXPECT_EQ(window_.barPosition, bar) << "frame " << frame;
    }
    for (auto [bar, frame] : c.barToFrame) {
      window_.barPosition = bar;
      EXPECT_EQ(player_.FrameFromBar(), frame) << "bar " << bar;
    }
  }
}

// The player moves the bar itself after a step and sets SuppressBarChange so that the resulting
// notification is not taken for the user's. When the bar does not actually move, no notification
// comes to use the flag up, and it stays set until the user's next one.
TEST_F(NavigationTest, StepThatKeepsTheBarStillSwallowsTheNextBarNotification) {
  Open(WriteLongRecording(1000, 3));
  player_.StepForward();  // frame 1 is still bar step 0
  EXPECT_EQ(window_.barPosition, 0);
  EXPECT_TRUE(player_.Context().SuppressBarChange);

  window_.UserBarStep(10);  // the first step of the user's move is swallowed
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  // The same position sent again: the flag was used up by the call before, so this one counts, and
  // 10 * 999 / 369 = 27.03, truncated, is frame 27.
  window_.UserBarStep(10);  // the release takes effect
  EXPECT_EQ(player_.Context().CurrentFrame, 27);
  EXPECT_EQ(window_.frameNumberText, "27");  // frame 27 has no picture: dashes, its number
  EXPECT_EQ(window_.dateText, texts::NoDateText);
}

TEST_F(NavigationTest, StepsStopAtBothEndsAndMoveTheBar) {
  Open(WriteGoodRecording(3));
  // A step past either end is ignored without a message; the position stays where it was and later
  // steps work from there.
  player_.StepBack();
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
  player_.StepForward();
  player_.StepForward();
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  EXPECT_EQ(window_.barPosition, 2);
  EXPECT_EQ(window_.frameNumberText, "2");
  player_.StepForward();
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  player_.StepBack();
  EXPECT_EQ(window_.frameNumberText, "1");
  EXPECT_EQ(window_.barPosition, 1);
  EXPECT_TRUE(window_.messages.empty());
}

// Underscores before the digits are skipped, but one between digits makes the text no number. The
// range tested is the index's, not the pictures': 999 is accepted although only 600 slots hold
// one.
TEST_F(NavigationTest, JumpBoxNumbersAndTheResetToZero) {
  Open(WriteLongRecording(1000, 600));
  struct Case {
    std::string typed;
    int frame;             // CurrentFrame afterwards
    std::string boxAfter;  // the box's text afterwards
  };
  // The order matters, since the rows share one player: the two ignored texts expect 42 because
  // the row before them went there.
  const Case cases[] = {
      {"0000500", 500, "0000500"},
      {"____042", 42, "____042"},
      {"12_4567", 42, "12_4567"},  // no number: ignored
      {"_______", 42, "_______"},
      {"0001234", 0, "______0"},  // out of range: reset, and the reset shows frame 0
      {"0000999", 999, "0000999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    window_.UserTypesJump(c.typed);
    EXPECT_EQ(player_.Context().CurrentFrame, c.frame);
    EXPECT_EQ(window_.jumpText, c.boxAfter);
  }
  window_.UserTypesJump("0000500");
  EXPECT_EQ(window_.frameNumberText, "500");
  EXPECT_EQ(window_.barPosition, 184);
  // Starts from frame 500 so that the reset to 0 is seen to move the bar and the frame number, not
  // just the box's text.
  window_.UserTypesJump("0001234");
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_EQ(window_.barPosition, 0);
  EXPECT_TRUE(window_.messages.empty());
}

// With no frames even 0 is out of range, so a reset that reacted to its own "______0" by resetting
// again would not end. That the call returns at all is part of the check.
TEST_F(NavigationTest, JumpInARecordingWithoutFramesResetsOnceAndStops) {
  Open(WriteLongRecording(0, 0));
  EXPECT_EQ(window_.lastFrameText, "0");
  EXPECT_EQ(window_.barMaximum, 1);
  window_.UserTypesJump("0000005");
  EXPECT_EQ(window_.jumpText, "______0");
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
}

TEST_F(NavigationTest, GuardedCommandsWithoutARecordingSayNotLoaded) {
  const std::pair<const char*, std::function<void()>> guarded[] = {
      {"step forward", [&] { player_.StepForward(); }},
      {"step back", [&] { player_.StepBack(); }},
      {"jump", [&] { window_.UserTypesJump("0000001"); }},
      {"bar", [&] { window_.UserBarStep(3); }},
      {"play", [&] { player_.PlayButtonPress(); }},
      {"snapshot", [&] { player_.TakeSnapshot(); }},
      {"zoom", [&] { player_.Zoom(); }},
  };
  for (const auto& [what, command] : guarded) {
    SCOPED_TRACE(what);
    command();
    ExpectOneNotLoadedMessage();
  }
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
  EXPECT_TRUE(window_.zoomed.empty());
  // The refused snapshot must not have created its folder either.
  EXPECT_FALSE(fs::exists(player_.Context().CaptureDir));

  // The speed bar needs no recording: position 8 gives step 10 - 8 = 2. The single message counted
  // below belongs to the folder command, so this one added none.
  window_.speedPosition = 8;
  player_.SpeedChange();
  EXPECT_EQ(player_.Context().SpeedStep, 2);
  // Not made before the first snapshot: a box says where it will be.
  player_.OpenSnapshotFolder();
  EXPECT_TRUE(window_.openedFolders.empty());
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "收藏夹还没有图片，第一次截图时建立：" + os::ShownPath(player_.Context().CaptureDir));
}

TEST_F(NavigationTest, OpenAfterAnEarlyBarMoveDoesNotBlameTheUser) {
  // Refused, but the bar stays at 15, which is what makes the new maximum clamp it during the
  // open.
  window_.UserBarStep(15);
  ExpectOneNotLoadedMessage();
  Open(WriteGoodRecording(5));  // the new maximum 4 clamps the bar and notifies
  EXPECT_TRUE(window_.messages.empty());
  EXPECT_EQ(window_.barPosition, 0);
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_EQ(window_.lastFrameText, "4");
}

TEST_F(NavigationTest, OpenMovesTheBarToZeroAndShowsFrameZeroOnce) {
  Open(WriteGoodRecording(30, "first"));
  window_.UserBarStep(5);
  EXPECT_EQ(window_.frameNumberText, "5");
  const int loads = window_.loads;
  // The second recording's last frame is 9, so the bar at 5 is not clamped and the open itself has
  // to move it. That move's notification must not load frame 0 a second time, hence exactly one
  // more load.
  Open(WriteGoodRecording(10, "second"));
  EXPECT_EQ(window_.barPosition, 0);
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_EQ(window_.loads, loads + 1);
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
}

// The frame last shown belongs to the recording it came from: an open that
// succeeds forgets it, one that finds nothing keeps it.
TEST_F(NavigationTest, OnlyASuccessfulOpenForgetsTheFrameShownLast) {
  Open(WriteGoodRecording(5, "first"));
  ASSERT_EQ(player_.Context().LastShownFrame, 0);
  const int draws = window_.draws;
  // Both recordings stand on frame 0, so the number alone cannot tell the pictures apart; had
  // LastShownFrame survived the open, the new picture would be missing.
  Open(WriteGoodRecording(3, "second"));  // its frame 0 is drawn, not taken for the old one
  EXPECT_EQ(window_.draws, draws + 1);
  EXPECT_EQ(player_.Context().LastShownFrame, 0);

  const std::string alone = root_ + "single/";
  fs::create_directories(alone);
  ASSERT_TRUE(writer::WriteDataFile(alone + "CLIP.TAG", std::vector<writer::SlotSpec>{GoodSlot(0), GoodSlot(1)}));
  window_.nextDialogPath = alone + "CLIP.TAG";
  player_.OpenCommand();
  EXPECT_EQ(window_.draws, draws + 2);

  // Moves off frame 0, so that a failed open resetting LastShownFrame to 0 would show.
  player_.StepForward();
  ASSERT_EQ(player_.Context().LastShownFrame, 1);
  fs::create_directories(root_ + "other");
  { std::ofstream(root_ + "other/movie.avi") << "not a recording"; }
  window_.nextDialogPath = root_ + "other/movie.avi";
  player_.OpenCommand();
  EXPECT_EQ(player_.Context().LastShownFrame, 1);
}

// A pick that opens nothing leaves the recording that was open open and
// working, and the window showing it as it did.
TEST_F(NavigationTest, AFailedOpenKeepsTheOpenRecordingWorking) {
  Open(WriteGoodRecording(60));
  fs::create_directories(root_ + "other");
  { std::ofstream(root_ + "other/movie.avi") << "not a recording"; }
  const std::string unusable = root_ + "unusable/";  // an index of no data files
  fs::create_directories(unusable);
  writer::IndexSpec none;
  none.FileCount = 0;
  ASSERT_TRUE(writer::WriteIndex(unusable, none));
  const std::string partial = root_ + "partial/";  // record_1.tag of two is missing
  fs::create_directories(partial);
  ASSERT_TRUE(writer::WriteIndex(partial, kesto::testing::LinearIndex(2, 2)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(partial, 0), std::vector<writer::SlotSpec>{GoodSlot(0)}));

  // What the player keeps of the recording: its marks and its stamp index.
  window_.UserTypesJump("0000050");
  player_.MarkIn();
  // The path passed with the index is the one Recording().Path() reports for the recording that is
  // open.
  player_.UseStampIndex(std::make_shared<recording::StampIndex>(), root_ + "rec/record_0.tag");
  ASSERT_TRUE(player_.HasStampIndex());

  // The question offering record_0.tag alone is answered No.
  for (const std::string& picked : {root_ + "other/movie.avi", root_ + "gone/record_0.tag", root_ + "other/",
                                    unusable + "index.cfg", partial}) {
    SCOPED_TRACE(picked);
    // Each round ends on frame 59, so it has to return to 50 before the next pick; only then do
    // the values captured below describe the same state every time.
    window_.UserTypesJump("0000050");
    ASSERT_EQ(window_.frameNumberText, "50");
    const int barMaximum = window_.barMaximum, draws = window_.draws;
    const std::string date = window_.dateText;
    window_.messages.clear();
    window_.nextDialogPath = picked;
    player_.OpenCommand();
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].Text, "文件无法识别！");
    EXPECT_EQ(player_.Recording().Path(), root_ + "rec/record_0.tag");
    EXPECT_EQ(player_.Recording().TotalFrames(), 60);
    EXPECT_EQ(player_.Context().CurrentFrame, 50);
    EXPECT_EQ(window_.lastFrameText, "59");
    EXPECT_EQ(window_.barMaximum, barMaximum);
    EXPECT_EQ(window_.barPosition, 50);
    EXPECT_EQ(window_.frameNumberText, "50");
    EXPECT_EQ(window_.dateText, date);
    EXPECT_EQ(window_.shownPicture, AsText(FramePicture(50)));
    // Not even the same picture is drawn again.
    EXPECT_EQ(window_.draws, draws);
    EXPECT_EQ(player_.Marks().In, 50);
    EXPECT_TRUE(player_.HasStampIndex());

    // Unchanged texts could hide a recording that was closed underneath, so frames not yet shown
    // in this round are read from its files.
    player_.StepForward();
    EXPECT_EQ(window_.frameNumberText, "51");
    EXPECT_EQ(window_.shownPicture, AsText(FramePicture(51)));
    player_.GoToLastFrame();
    EXPECT_EQ(window_.shownPicture, AsText(FramePicture(59)));
  }
}

// The index names data files the folder lacks: the message names them and
// offers the first file that is there and holds frames, on its own, as
// picking that file would open it.
TEST_F(NavigationTest, ASetMissingADataFileNamesItAndOffersTheFilesThatAreThere) {
  Open(WriteGoodRecording(60));
  window_.UserTypesJump("0000050");
  const std::string partial = root_ + "partial/";
  fs::create_directories(partial);
  ASSERT_TRUE(writer::WriteIndex(partial, kesto::testing::LinearIndex(4, 3)));
  // Present, so not listed as missing, but without a frame, so passed over when choosing the file
  // to offer.
  ASSERT_TRUE(writer::WriteFile(writer::DataFilePath(partial, 0), std::vector<std::uint8_t>(10, 1)));  // no slot
  // Picture 7 marks this file: record_2.tag begins with picture 0, so the picture shown later
  // proves which of the two was opened.
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(partial, 1), std::vector<writer::SlotSpec>{GoodSlot(7)}));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(partial, 2),
                                    std::vector<writer::SlotSpec>{GoodSlot(0), GoodSlot(1)}));
  const std::string asked = os::ShownPath(partial) + "\n缺少 record_3.tag\n是否单独打开现有的 record_1.tag？";

  window_.answerYes = false;
  window_.messages.clear();
  player_.OpenPath(partial);
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_TRUE(window_.messages[0].Question);
  EXPECT_EQ(window_.messages[0].Text, "文件无法识别！");
  EXPECT_EQ(window_.messages[0].Details, asked);
  EXPECT_EQ(player_.Recording().TotalFrames(), 60);
  EXPECT_EQ(window_.frameNumberText, "50");

  window_.answerYes = true;
  window_.messages.clear();
  player_.OpenPath(partial + "index.cfg");
  ASSERT_EQ(window_.messages.size(), 1u);  // no second message about the incomplete set
  // The text after the path is the same as for the folder, so the folder's part is cut off by its
  // length. This holds only while ShownPath keeps the path's length in bytes.
  EXPECT_EQ(window_.messages[0].Details, os::ShownPath(partial + "index.cfg") + asked.substr(partial.size()));
  EXPECT_EQ(player_.Recording().Path(), partial + "record_1.tag");
  EXPECT_EQ(player_.Recording().TotalFrames(), 1);
  EXPECT_EQ(window_.lastFrameText, "0");
  EXPECT_EQ(window_.frameNumberText, "0");
  EXPECT_EQ(window_.shownPicture, AsText(FramePicture(7)));

  // With no file there that holds a frame, nothing is offered.
  const std::string bare = root_ + "bare/";
  fs::create_directories(bare);
  ASSERT_TRUE(writer::WriteIndex(bare, kesto::testing::LinearIndex(4, 3)));
  ASSERT_TRUE(writer::WriteFile(writer::DataFilePath(bare, 0), std::vector<std::uint8_t>(10, 1)));
  // answerYes is still true, so an offer made here would be accepted rather than quietly declined.
  window_.messages.clear();
  player_.OpenPath(bare);
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_FALSE(window_.messages[0].Question);
  EXPECT_EQ(window_.messages[0].Details, os::ShownPath(bare) + "\n缺少 record_1.tag, record_2.tag, record_3.tag");
  EXPECT_EQ(player_.Recording().Path(), partial + "record_1.tag");
}

TEST_F(NavigationTest, SingleFileRecordingIsAnnouncedThenShown) {
  const std::string folder = root_ + "single/";
  fs::create_directories(folder);
  std::vector<writer::SlotSpec> slots;
  for (int n = 0; n < 4; ++n) slots.push_back(GoodSlot(n));
  ASSERT_TRUE(writer::WriteDataFile(folder + "CLIP.TAG", slots));
  window_.nextDialogPath = folder + "CLIP.TAG";
  player_.OpenCommand();
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "录像文件系统不完整！");
  // Without an index the frame count comes from the data file itself: four slots, last frame 3.
  // The message is only a notice, and the recording opens.
  EXPECT_EQ(window_.lastFrameText, "3");
  EXPECT_EQ(window_.frameNumberText, "0");
}

TEST_F(NavigationTest, MessagesAboutAFileNameItAndWhy) {
  fs::create_directories(root_ + "other");
  { std::ofstream(root_ + "other/movie.avi") << "not a recording"; }
  const std::string single = root_ + "single/";
  fs::create_directories(single);
  ASSERT_TRUE(writer::WriteDataFile(single + "CLIP.TAG", std::vector<writer::SlotSpec>{GoodSlot(0)}));
  const std::string half = root_ + "half/";  // the index names two data files, one is there
  fs::create_directories(half);
  ASSERT_TRUE(writer::WriteIndex(half, kesto::testing::LinearIndex(2, 2)));
  ASSERT_TRUE(writer::WriteDataFile(writer::DataFilePath(half, 0), std::vector<writer::SlotSpec>{GoodSlot(0), GoodSlot(1)}));

  // The system's own words for a missing file and a missing folder.
#ifdef _WIN32
  const std::string NoFile = os::ErrorText(2), NoFolder = os::ErrorText(3);
#else
  // Windows has separate errors for a missing file and a missing folder, while ENOENT covers both
  // here.
  const std::string NoFile = os::ErrorText(ENOENT), NoFolder = NoFile;
#endif
  // The first four picks are not recognised; the last two open the picked file alone and name what
  // its set lacks. The folder half/ appears in both groups: picking its index asks a question
  // first, picking record_0.tag directly does not.
  const struct {
    std::string picked;
    std::string text;
    std::string details;
  } cases[] = {
      {root_ + "gone/record_0.tag", "文件无法识别！", os::ShownPath(root_ + "gone/record_0.tag") + "\ncannot read it: " + NoFolder},
      {root_ + "other/movie.avi", "文件无法识别！",
       os::ShownPath(root_ + "other/movie.avi") + "\nnot a recording: no index.cfg beside it, and not a .tag file"},
      {root_ + "other", "文件无法识别！", os::ShownPath(root_ + "other") + "\nnot a recording: no index.cfg in it"},
      {half + "index.cfg", "文件无法识别！", os::ShownPath(half + "index.cfg") + "\n缺少 record_1.tag\n是否单独打开现有的 record_0.tag？"},
      {single + "CLIP.TAG", "录像文件系统不完整！", single + "index.cfg: cannot read it: " + NoFile},
      {half + "record_0.tag", "录像文件系统不完整！", half + "record_1.tag: cannot read it: " + NoFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picked);
    window_.messages.clear();
    window_.nextDialogPath = c.picked;
    player_.OpenCommand();
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0].Text, c.text);
    EXPECT_EQ(window_.messages[0].Details, c.details);
  }
}

TEST_F(NavigationTest, CancelledDialogChangesNothing) {
  // An empty path stands for a dialog closed without a choice, which is no error and so gives no
  // message.
  window_.nextDialogPath.reset();
  player_.OpenCommand();
  EXPECT_EQ(player_.Context().State, StateIdle);
  EXPECT_TRUE(window_.messages.empty());
}

}  // namespace
}  // namespace kesto::player::testing
