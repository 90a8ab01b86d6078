// Playback on FakeWindow: where it starts, its pauses by speed, the last frame, stopping on a bad frame.
#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

// Plays short recordings to their end, or until something interrupts them, and checks the waits,
// the frames shown and the state left behind. PlayButtonPress returns only when playback is over,
// so whatever happens in the middle is done from the onWait callback, which runs nested inside the
// player's loop. Wait 0 is the start pause of 100 ms and each later wait follows one new frame, so
// a wait's index tells where playback stands.
class PlaybackTest : public PlayerTest {
 protected:
  const std::string play = texts::MainText(texts::TextKey::PlayText);
  const std::string pause = texts::MainText(texts::TextKey::PauseText);

  // Frame numbers drawn, recorded as the pictures reach the picture area.
  std::vector<std::string> Drawn() const { return drawn_; }

  // Samples the frame number at the start of each wait, so the first entry is the frame playback
  // started from. It takes the only onWait slot; a test with a callback of its own has to fill
  // drawn_ there itself.
  void TrackDraws() {
    window_.onWait = [this](std::size_t) { drawn_.push_back(window_.frameNumberText); };
  }

  std::vector<std::string> drawn_;
};

TEST_F(PlaybackTest, PlaysFromTheFrameAfterTheCurrentOneToTheEnd) {
  Open(WriteGoodRecording(4));
  player_.StepForward();  // stands on frame 1
  window_.speedPosition = 7;
  player_.SpeedChange();  // SpeedStep 3: 46 ms between frames
  TrackDraws();
  player_.PlayButtonPress();
  // The start pause, then 46 ms after frame 2 and again after frame 3: the last frame gets its
  // pause too.
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 46, 46}));
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"1", "2", "3"}));
  EXPECT_EQ(player_.Context().CurrentFrame, 3);
  EXPECT_EQ(window_.barPosition, 3);
  EXPECT_EQ(window_.playCaption, play);
  EXPECT_EQ(window_.playColour, CaptionColour::Navy);
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(PlaybackTest, PauseTableFollowsTheSpeedStep) {
  // The values follow 5 * step * step + 1, so step 3 gives 5 * 9 + 1 = 46 and the middle step 5
  // gives 126.
  const int pauses[] = {1, 6, 21, 46, 81, 126, 181, 246, 321, 406, 501};
  for (int step = 0; step <= 10; ++step) {
    window_.speedPosition = 10 - step;
    player_.SpeedChange();
    EXPECT_EQ(player_.FramePauseMs(), pauses[step]) << step;
  }
}

TEST_F(PlaybackTest, OnTheLastFrameItOnlyFlashesTheCaption) {
  Open(WriteGoodRecording(2));
  player_.StepForward();
  std::vector<std::pair<std::string, CaptionColour>> captions;
  // The caption has to be caught during the wait, since it is back to normal by the time the press
  // returns.
  window_.onWait = [&](std::size_t) { captions.emplace_back(window_.playCaption, window_.playColour); };
  player_.PlayButtonPress();
  EXPECT_EQ(window_.waits, std::vector<int>{100});
  ASSERT_EQ(captions.size(), 1u);
  EXPECT_EQ(captions[0], std::make_pair(pause, CaptionColour::Red));
  EXPECT_EQ(window_.playCaption, play);
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
}

TEST_F(PlaybackTest, SecondPressDuringTheStartPauseShowsExactlyOneFrame) {
  Open(WriteGoodRecording(10));
  window_.onWait = [&](std::size_t i) {
    if (i == 0) player_.PlayButtonPress();  // dispatched inside the first wait
  };
  player_.PlayButtonPress();
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  // The nested press adds no wait of its own; it only asks the outer loop to stop, which happens
  // after frame 1 and its 126 ms.
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 126}));
  EXPECT_EQ(window_.playCaption, play);
}

TEST_F(PlaybackTest, StopsOnABadFrameWithTheBarOnTheFrameBefore) {
  std::vector<writer::SlotSpec> slots;
  for (int n = 0; n < 6; ++n) slots.push_back(GoodSlot(n));
  slots[4].Magic = 0;
  Open(WriteRecording(slots));
  player_.PlayButtonPress();
  EXPECT_EQ(player_.Context().CurrentFrame, 4);
  // The frame number moves on to the bad frame 4, but the bar is left on 3, the last frame that
  // could be shown.
  EXPECT_EQ(window_.barPosition, 3);
  EXPECT_EQ(window_.dateText, texts::NoDateText);
  EXPECT_EQ(window_.playCaption, play);
}

TEST_F(PlaybackTest, SpeedChangeTakesEffectFromTheNextFrame) {
  Open(WriteGoodRecording(5));
  window_.onWait = [&](std::size_t i) {
    // Frame 1's pause is already fixed at 126 ms when this runs, so the new 1 ms first applies
    // after frame 2.
    if (i == 1) {
      window_.speedPosition = 10;
      player_.SpeedChange();
    }
  };
  player_.PlayButtonPress();
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 126, 1, 1, 1}));
}

TEST_F(PlaybackTest, OpeningAnotherRecordingGoesOnWithItsFrameOne) {
  Open(WriteGoodRecording(8, "first"));
  const std::string second = WriteGoodRecording(3, "second");
  TrackDraws();
  window_.onWait = [&](std::size_t i) {
    drawn_.push_back(window_.frameNumberText);
    // The open shows the second recording's frame 0 within this wait, after the sample was taken,
    // so that 0 is missing from the list and the next entry is its frame 1.
    if (i == 2) Open(second);
  };
  player_.PlayButtonPress();
  // First: frames 1 and 2 played; then the second recording's 0, 1, 2.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "1", "2", "1", "2"}));
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  EXPECT_EQ(player_.Recording().TotalFrames(), 3);
}

TEST_F(PlaybackTest, ClosingTheWindowEndsPlayback) {
  Open(WriteGoodRecording(50));
  window_.onWait = [&](std::size_t i) {
    if (i == 3) player_.WindowClose();
  };
  player_.PlayButtonPress();
  // Closing during frame 3's wait ends the loop before frame 4 is shown.
  EXPECT_EQ(player_.Context().CurrentFrame, 3);
  EXPECT_EQ(player_.Context().State, StateIdle);
}

TEST_F(PlaybackTest, SteppingDuringPlaybackMovesWhereItGoesOn) {
  Open(WriteGoodRecording(20));
  window_.onWait = [&](std::size_t i) {
    drawn_.push_back(window_.frameNumberText);
    // Frame 15 appears inside the wait, after the sample, and playback counts on from the player's
    // current frame, so the next entry is 16.
    if (i == 1) window_.UserTypesJump("0000015");
  };
  player_.PlayButtonPress();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "1", "16", "17", "18", "19"}));
}

}  // namespace
}  // namespace kesto::player::testing
