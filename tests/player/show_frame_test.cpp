// Showing a frame on FakeWindow: stamp, picture and snapshot names, redraws, retries and failures.
#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

using ShowFrameTest = PlayerTest;

TEST_F(ShowFrameTest, BeforeAnyRecordingEveryFrameIsAReadError) {
  WriteGoodRecording(3);
  for (int frame : {0, 1, -1}) EXPECT_EQ(player_.ShowFrame(frame), FrameReadError);
  EXPECT_EQ(window_.loads, 0);
  EXPECT_EQ(window_.dateText, texts::NoDateText);
  EXPECT_FALSE(fs::exists(player_.Context().TempPicturePath));
}

TEST_F(ShowFrameTest, GoodFrameShowsStampPictureAndNamesSnapshots) {
  Open(WriteGoodRecording(80));
  EXPECT_EQ(player_.ShowFrame(75), FrameOk);
  EXPECT_EQ(window_.frameNumberText, "75");
  EXPECT_EQ(window_.dateText, "2010/04/01");
  EXPECT_EQ(window_.timeText, "09:01:15");
  EXPECT_EQ(player_.Context().CaptureBaseName, "100401_090115_");
  EXPECT_EQ(ReadText(player_.Context().TempPicturePath), AsText(FramePicture(75)));
  EXPECT_EQ(window_.shownPicture, AsText(FramePicture(75)));
}

TEST_F(ShowFrameTest, SameFrameTwiceIsReadAndDrawnOnce) {
  Open(WriteGoodRecording(5));  // the Open shows frame 0
  const int draws = window_.draws;
  EXPECT_EQ(player_.ShowFrame(0), FrameOk);
  EXPECT_EQ(window_.draws, draws);
  EXPECT_EQ(player_.ShowFrame(3), FrameOk);
  EXPECT_EQ(player_.ShowFrame(3), FrameOk);
  EXPECT_EQ(window_.draws, draws + 1);
}

TEST_F(ShowFrameTest, FailedFrameIsRetriedOnlyAfterAnotherFrame) {
  auto slots = std::vector<writer::SlotSpec>{GoodSlot(0), GoodSlot(1), GoodSlot(2)};
  slots[2].Magic = 0x1234;
  Open(WriteRecording(slots));
  EXPECT_EQ(player_.ShowFrame(2), FrameBad);
  EXPECT_EQ(player_.ShowFrame(2), FrameOk);  // counted as shown: no retry
  EXPECT_EQ(player_.ShowFrame(1), FrameOk);
  EXPECT_EQ(player_.ShowFrame(2), FrameBad);  // retried
}

TEST_F(ShowFrameTest, WhileCapturingNothingChanges) {
  Open(WriteGoodRecording(5));
  // A snapshot's confirmation box is open: playback beneath it must leave
  // the picture being copied alone.
  bool asked = false;
  window_.onMessage = [&] {
    ASSERT_TRUE(player_.Context().Capturing);
    asked = true;
    EXPECT_EQ(player_.ShowFrame(4), FrameOk);
    EXPECT_EQ(window_.frameNumberText, "0");
    EXPECT_EQ(ReadText(player_.Context().TempPicturePath), AsText(FramePicture(0)));
  };
  player_.TakeSnapshot();
  ASSERT_TRUE(asked);
  window_.onMessage = nullptr;
  ASSERT_FALSE(player_.Context().Capturing);
  EXPECT_EQ(player_.ShowFrame(4), FrameOk);
  EXPECT_EQ(window_.frameNumberText, "4");
}

// Each kind of failure after frame 1 was shown, and a picture the decoder
// warned about: what the texts, the picture area, the snapshot name and the
// temporary picture say afterwards. The number always names the frame asked
// for; a frame without a picture leaves frame 1's picture dimmed under a note.
TEST_F(ShowFrameTest, FailuresLeaveTextsNameAndPictureConsistent) {
  struct Case {
    const char* what;
    std::function<void(writer::SlotSpec&)> damage;
    FrameStatus status;
    bool datesDashed;   // date and time show dashes, else frame 2's stamp
    bool pictureNamed;  // the snapshot name and temporary picture are frame 2's
  };
  const Case cases[] = {
      {"bad magic", [](writer::SlotSpec& s) { s.Magic = 0xD8FF; }, FrameBad, true, false},
      {"length 65536", [](writer::SlotSpec& s) { s.JpegLength = 65536; }, FrameBad, true, false},
      {"data past the end", [](writer::SlotSpec& s) { s.JpegLength = 65535; }, FrameReadError, true, false},
      {"undecodable", [](writer::SlotSpec& s) { s.Jpeg = FramePicture(2, " UNDECODABLE"); }, FrameBad, false, true},
      {"not a JPEG", [](writer::SlotSpec& s) { s.Jpeg = {'G', 'I', 'F', '8'}; }, FrameBad, false, true},
      // An empty picture cannot be drawn; the former one must not be shown
      // under the new stamp.
      {"length 0", [](writer::SlotSpec& s) { s.Jpeg.clear(); }, FrameBad, false, true},
      // Drawn with a warning: shown, and playback goes on.
      {"truncated", [](writer::SlotSpec& s) { s.Jpeg = FramePicture(2, " TRUNCATED"); }, FrameOk, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto slots = std::vector<writer::SlotSpec>{GoodSlot(0), GoodSlot(1), GoodSlot(2)};
    c.damage(slots[2]);
    Open(WriteRecording(slots, std::string("rec-") + c.what));
    ASSERT_EQ(player_.ShowFrame(1), FrameOk);
    const std::string picture1 = window_.shownPicture;
    ASSERT_EQ(window_.unavailableText, "");

    EXPECT_EQ(player_.ShowFrame(2), c.status);
    EXPECT_EQ(window_.frameNumberText, "2");
    EXPECT_EQ(window_.dateText, c.datesDashed ? texts::NoDateText : "2010/04/01");
    EXPECT_EQ(window_.timeText, c.datesDashed ? texts::NoTimeText : "09:00:02");
    EXPECT_EQ(player_.Context().CaptureBaseName, c.pictureNamed ? "100401_090002_" : "100401_090001_");
    const std::string temp = ReadText(player_.Context().TempPicturePath);
    EXPECT_EQ(temp, c.pictureNamed ? AsText(slots[2].Jpeg) : AsText(FramePicture(1)));
    if (c.status == FrameOk) {
      EXPECT_EQ(window_.shownPicture, AsText(slots[2].Jpeg));
      EXPECT_EQ(window_.unavailableText, "");
    } else {
      EXPECT_EQ(window_.shownPicture, picture1);
      EXPECT_EQ(window_.unavailableText, texts::PictureUnavailableText);
    }
    // The zoom window follows the picture area.
    player_.Zoom();
    EXPECT_EQ(window_.zoomed.back(), c.status == FrameOk ? player_.Context().TempPicturePath
                                                         : "(" + std::string(texts::PictureUnavailableText) + ")");
    // The next good frame lifts the note.
    EXPECT_EQ(player_.ShowFrame(0), FrameOk);
    EXPECT_EQ(window_.unavailableText, "");
  }
}

TEST_F(ShowFrameTest, FrameBeyondTheRecordingIsAReadError) {
  Open(WriteGoodRecording(3));
  EXPECT_EQ(player_.ShowFrame(3), FrameReadError);
  EXPECT_EQ(player_.ShowFrame(-5), FrameReadError);
  EXPECT_EQ(window_.dateText, texts::NoDateText);
}

TEST_F(ShowFrameTest, UnwritableTemporaryPictureIsABadFrameNotAStalePicture) {
  Open(WriteGoodRecording(3));
  const std::string shown = window_.shownPicture;
  std::error_code kept;
  fs::remove_all(root_ + "tmp", kept);  // the temporary picture's folder is gone
#ifdef _WIN32
  // Windows keeps a folder while a file in it is open, as the picture is.
  if (kept) GTEST_SKIP() << "this file system keeps a folder whose file is open: " << kept.message();
#endif
  ASSERT_FALSE(kept) << kept.message();
  EXPECT_EQ(player_.ShowFrame(1), FrameBad);
  EXPECT_EQ(window_.dateText, texts::NoDateText);
  EXPECT_EQ(window_.shownPicture, shown);
  EXPECT_EQ(player_.Context().CaptureBaseName, "100401_090000_");
}

}  // namespace
}  // namespace kesto::player::testing
