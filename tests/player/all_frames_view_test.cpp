// "显示全部帧" on FakeWindow, on a ring whose index was written three frames
// before the recorder stopped: every frame in stamp order, End the newest
// and Home the oldest, the frames outside the own numbering told, and the
// way back to the same frame or the nearest the own numbering has; a
// folder without an index shown so at once.
#include "player/texts.h"
#include "tests/player/player_fixture.h"
#include "tests/support/recorder_card.h"

namespace kesto::player::testing {
namespace {

using kesto::testing::Card;

class AllFramesViewTest : public PlayerTest {
 protected:
  // Two files of ten slots, 34 frames stamped 0 to 33 s, the index written
  // after 31: the own numbering has 14 frames, stamped 16 to 29 s; all 20
  // on the card are stamped 14 to 33 s, frame n of them at 14 + n.
  void SetUp() override {
    PlayerTest::SetUp();
    Card card;
    kesto::testing::Record(card, 2, 10, 34, 0);
    card.Index = kesto::testing::IndexAfter(2, 10, 31);
    folder_ = root_ + "card/";
    fs::create_directories(folder_);
    ASSERT_TRUE(kesto::testing::WriteCard(folder_, card));
    Open(folder_);
  }
  // The second of 2010/04/01 the frame shown is stamped at.
  int SecondShown() {
    const auto when = player_.CurrentStamp();
    EXPECT_TRUE(when.has_value());
    return when ? static_cast<int>((when->time_since_epoch().count() % 86400)) : -1;
  }
  std::string folder_;
};

TEST_F(AllFramesViewTest, ShowsEveryFrameOldestFirstAndGoesBackToTheSameOrTheNearest) {
  ASSERT_EQ(player_.TotalFrames(), 14);
  player_.GoToFrame(5);
  ASSERT_EQ(SecondShown(), 21);

  ASSERT_TRUE(player_.SetAllFrames(true));
  EXPECT_TRUE(window_.allFrames);
  EXPECT_EQ(window_.besideRuns, std::vector<std::string>{texts::SurveyTitleText});
  EXPECT_EQ(player_.TotalFrames(), 20);
  EXPECT_EQ(window_.lastFrameText, "19");
  // The same frame shown, under its number here.
  EXPECT_EQ(player_.Context().CurrentFrame, 7);
  EXPECT_EQ(window_.frameNumberText, "7");
  EXPECT_EQ(SecondShown(), 21);
  EXPECT_FALSE(window_.outsideIndex);

  // End: the newest frame, which the stale index left out; Home: the
  // oldest, in a guard slot; both outside the own numbering.
  player_.GoToLastFrame();
  EXPECT_EQ(player_.Context().CurrentFrame, 19);
  EXPECT_EQ(SecondShown(), 33);
  EXPECT_TRUE(window_.outsideIndex);
  player_.GoToFrame(0);
  EXPECT_EQ(SecondShown(), 14);
  EXPECT_TRUE(window_.outsideIndex);
  player_.StepForward();
  player_.StepForward();
  EXPECT_EQ(SecondShown(), 16);
  EXPECT_FALSE(window_.outsideIndex);
  // Searching by time finds the newest frames too.
  EXPECT_TRUE(player_.GoToTime(*player_.CurrentStamp() + std::chrono::seconds(16)));
  EXPECT_EQ(player_.Context().CurrentFrame, 18);

  // Back from a frame the own numbering lacks: the nearest it has, here
  // the one stamped 29 s, its last.
  player_.GoToFrame(17);
  ASSERT_TRUE(player_.SetAllFrames(false));
  EXPECT_FALSE(window_.allFrames);
  EXPECT_EQ(player_.TotalFrames(), 14);
  EXPECT_EQ(player_.Context().CurrentFrame, 13);
  EXPECT_EQ(SecondShown(), 29);
  EXPECT_FALSE(window_.outsideIndex);
  EXPECT_FALSE(player_.SetAllFrames(false));
}

TEST_F(AllFramesViewTest, ACancelledSurveyAnotherOpenAndBookmarksKeepTheOwnNumbering) {
  window_.cancelBeside = true;
  EXPECT_FALSE(player_.SetAllFrames(true));
  EXPECT_FALSE(window_.allFrames);
  EXPECT_EQ(player_.TotalFrames(), 14);
  EXPECT_TRUE(window_.messages.empty());
  window_.cancelBeside = false;

  // A bookmark is kept by the own number, and a frame without one takes none.
  ASSERT_TRUE(player_.SetAllFrames(true));
  player_.GoToFrame(19);
  player_.AddBookmark();
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Details, texts::OutsideIndexBookmarkText);
  player_.GoToFrame(7);
  window_.noteAnswers = {"here"};
  player_.AddBookmark();
  ASSERT_EQ(player_.Bookmarks().size(), 1u);
  EXPECT_EQ(player_.Bookmarks()[0].Frame, 5);
  player_.GoToFrame(0);
  player_.NextBookmark();
  EXPECT_EQ(player_.Context().CurrentFrame, 7);
  // The event list names it by the numbering shown, and deletes it so.
  const auto rows = player_.EventListRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Frame, 7);
  player_.DeleteBookmark(5);  // frame 5 shown here is no bookmark's
  EXPECT_EQ(player_.Bookmarks().size(), 1u);
  player_.DeleteBookmark(7);
  EXPECT_TRUE(player_.Bookmarks().empty());

  Open(folder_);
  EXPECT_FALSE(window_.allFrames);
  EXPECT_EQ(player_.TotalFrames(), 14);
}

// Without "index.cfg": a folder of several data files shows every frame
// they hold at once, whichever is picked; a lone file still opens alone.
TEST_F(AllFramesViewTest, AFolderWithoutAnIndexOpensInEveryFrameAtOnce) {
  Card card;
  kesto::testing::Record(card, 3, 10, 25, 0);
  const std::string folder = root_ + "unindexed/";
  fs::create_directories(folder);
  ASSERT_TRUE(kesto::testing::WriteCard(folder, card));
  for (const std::string& picked : {folder, folder + "record_1.tag"}) {
    SCOPED_TRACE(picked);
    window_.messages.clear();
    player_.OpenPath(picked);
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_TRUE(window_.allFrames);
    EXPECT_EQ(player_.TotalFrames(), 25);
    EXPECT_EQ(SecondShown(), 0);
    player_.GoToLastFrame();
    EXPECT_EQ(SecondShown(), 24);
  }
  // The folder has no numbering of its own to go back to.
  player_.OpenPath(folder);
  EXPECT_FALSE(player_.SetAllFrames(false));
  EXPECT_TRUE(window_.allFrames);

  Card lone;
  kesto::testing::Record(lone, 1, 10, 7, 0);
  const std::string alone = root_ + "lone/";
  fs::create_directories(alone);
  ASSERT_TRUE(kesto::testing::WriteCard(alone, lone));
  player_.OpenPath(alone + "record_0.tag");
  EXPECT_FALSE(window_.allFrames);
  // Alone, as a single file numbers its slots: all ten of them.
  EXPECT_EQ(player_.Recording().TotalFrames(), 10);
  EXPECT_EQ(player_.TotalFrames(), 10);
}

}  // namespace
}  // namespace kesto::player::testing
