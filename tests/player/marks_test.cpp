// The stretch marked for export on FakeWindow: I and O at the frame shown,
// the stretch they give, and when they are cleared or refused.
#include <chrono>
#include <optional>
#include <vector>

#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

// Turns frames marked while they are shown into a stretch and checks both the raw marks and that
// stretch. Each test opens a small recording, brings the player to a frame, marks it and compares
// the result. Marks belong to the open recording, so a recording must be open before marking, and
// the next open wipes them. During playback the test marks from inside a wait, the moment at which
// its own code runs while the player is busy.
class MarksTest : public PlayerTest {
 protected:
  // Both ends are included: ten unmarked frames give 0 to 9.
  void ExpectStretch(int first, int last) {
    const recording::FrameSpan stretch = player_.MarkedStretch();
    EXPECT_EQ(stretch.First, first);
    EXPECT_EQ(stretch.Last, last);
  }
};

TEST_F(MarksTest, TheMarksGiveTheStretchInOrderAndTheEndsStandInForAMissingOne) {
  const struct {
    const char* what;
    int frames;
    std::optional<int> in, out;
    int first, last;
  } cases[] = {
      {"nothing marked: the whole recording", 10, {}, {}, 0, 9},
      {"both marked", 10, 3, 7, 3, 7},
      {"in alone: on to the last frame", 10, 5, {}, 5, 9},
      {"out alone: from the first frame", 10, {}, 4, 0, 4},
      {"out marked before in", 10, 7, 2, 2, 7},
      {"both on one frame", 10, 6, 6, 6, 6},
      {"both on the last frame", 10, 9, 9, 9, 9},
      {"a recording without frames: frame 0", 0, {}, {}, 0, 0},
  };
  int opened = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one player, so each needs this open to drop the marks before it: "in alone"
    // expects no out mark although the case above left one on 7.
    Open(WriteGoodRecording(c.frames, "rec" + std::to_string(opened++)));
    if (c.in) {
      player_.GoToFrame(*c.in);
      player_.MarkIn();
    }
    if (c.out) {
      player_.GoToFrame(*c.out);
      player_.MarkOut();
    }
    // The marks stay as they were set, in 7 and out 2 in the reversed case; only the stretch puts
    // them in order, 2 to 7.
    EXPECT_EQ(player_.Marks().In, c.in);
    EXPECT_EQ(player_.Marks().Out, c.out);
    ExpectStretch(c.first, c.last);
  }
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(MarksTest, AnotherRecordingOpeningClearsBothAndTheStretchIsItsWhole) {
  Open(WriteGoodRecording(10, "first"));
  player_.GoToFrame(3);
  player_.MarkIn();
  player_.GoToFrame(7);
  player_.MarkOut();
  ExpectStretch(3, 7);

  Open(WriteGoodRecording(4, "second"));
  EXPECT_FALSE(player_.Marks().In || player_.Marks().Out);
  ExpectStretch(0, 3);

  // The same recording opened again starts unmarked too.
  player_.GoToFrame(2);
  player_.MarkOut();
  Open(root_ + "second/");
  EXPECT_FALSE(player_.Marks().In || player_.Marks().Out);
  ExpectStretch(0, 3);
}

// The window hears of each change, with the stretch's ends as bar steps
// and as their frames' stamps, and of the marks going with another open.
TEST_F(MarksTest, TheWindowIsToldWhereTheMarkedStretchLies) {
  // 1000 frames on the fake's 369-step bar: a step is 999 / 369 frames.
  std::vector<writer::SlotSpec> slots;
  for (int n = 0; n < 1000; ++n) slots.push_back(GoodSlot(n));
  slots[600].Magic = 0;  // no stamp to tell
  Open(WriteRecording(slots));
  ASSERT_EQ(window_.marksShown.size(), 1u);
  EXPECT_FALSE(window_.marksShown.back());  // opening: nothing marked

  const auto at = [](int second) {
    return std::chrono::sys_days{std::chrono::year{2010} / 4 / 1} + std::chrono::seconds(9 * 3600 + second);
  };
  player_.GoToFrame(500);
  player_.MarkOut();
  ASSERT_EQ(window_.marksShown.size(), 2u);
  ASSERT_TRUE(window_.marksShown.back());
  EXPECT_EQ(window_.marksShown.back()->FirstStep, 0);  // from the first frame
  EXPECT_EQ(window_.marksShown.back()->LastStep, 184);  // trunc(500 / (999 / 369))
  EXPECT_EQ(window_.marksShown.back()->From, at(0));
  EXPECT_EQ(window_.marksShown.back()->To, at(500));

  player_.GoToFrame(600);
  player_.MarkIn();  // after the out mark: the stretch in order
  ASSERT_EQ(window_.marksShown.size(), 3u);
  EXPECT_EQ(window_.marksShown.back()->FirstStep, 184);
  EXPECT_EQ(window_.marksShown.back()->LastStep, 221);
  EXPECT_EQ(window_.marksShown.back()->From, at(500));
  EXPECT_FALSE(window_.marksShown.back()->To);  // frame 600 has no stamp

  Open(WriteGoodRecording(4, "second"));
  ASSERT_EQ(window_.marksShown.size(), 4u);
  EXPECT_FALSE(window_.marksShown.back());
}

TEST_F(MarksTest, MarkingDuringPlaybackTakesTheFrameShownAndPlaybackGoesOn) {
  Open(WriteGoodRecording(8));
  std::string shownAtIn, shownAtOut;
  window_.onWait = [&](std::size_t i) {
    // Wait 0 is the pause before the first new frame, so wait n runs while frame n is shown.
    if (i == 2) {
      shownAtIn = window_.frameNumberText;
      player_.MarkIn();
    } else if (i == 5) {
      shownAtOut = window_.frameNumberText;
      player_.MarkOut();
    }
  };
  player_.PlayButtonPress();
  EXPECT_EQ(shownAtIn, "2");
  EXPECT_EQ(shownAtOut, "5");
  EXPECT_EQ(player_.Marks().In, 2);
  EXPECT_EQ(player_.Marks().Out, 5);
  // Played on to the end.
  EXPECT_EQ(player_.Context().CurrentFrame, 7);
  // The start pause plus one wait for each of the frames 1 to 7, so marking neither added a wait
  // nor cut one.
  EXPECT_EQ(window_.waits.size(), 8u);
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(MarksTest, WithoutARecordingMarkingSaysNotLoadedAndMarksNothing) {
  player_.MarkIn();
  player_.MarkOut();
  ASSERT_EQ(window_.messages.size(), 2u);
  for (const auto& message : window_.messages) {
    EXPECT_EQ(message.Text, texts::MainText(texts::TextKey::NotLoadedText));
    EXPECT_EQ(message.Icon, MessageIcon::Error);
  }
  EXPECT_FALSE(player_.Marks().In || player_.Marks().Out);
}

}  // namespace
}  // namespace kesto::player::testing
