// Playback on FakeWindow: where it starts, its pauses by speed, the last frame, stopping on a bad frame;
// at the recording's own pace: its rates, breaks, a window too slow to keep up, and handlers run meanwhile.
#include <chrono>
#include <memory>

#include "recording/stamp_index.h"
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
  // Each frame is drawn with the bar already on it; the bad one puts it back.
  EXPECT_EQ(window_.barAtDraws, (std::vector<int>{0, 1, 2, 3}));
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

class RecordingPaceTest : public PlaybackTest {
 protected:
  // Frame n stamped seconds[n] after the test recordings' start; NoTime
  // for a stamp that names no real time.
  static constexpr int NoTime = -1;
  std::string WriteStamped(const std::vector<int>& seconds, const std::string& name = "rec") {
    std::vector<writer::SlotSpec> slots;
    for (std::size_t n = 0; n < seconds.size(); ++n) {
      slots.push_back(GoodSlot(static_cast<int>(n)));
      slots.back().Stamp = kesto::testing::StampAtSecond(std::max(seconds[n], 0));
      if (seconds[n] == NoTime) slots.back().Stamp.Month = 13;
    }
    return WriteRecording(slots, name);
  }
  // The stamp index as the window's reading of it would hand it over.
  void GiveStampIndex(const std::vector<int>& seconds) {
    using namespace std::chrono;
    auto index = std::make_shared<recording::StampIndex>();
    const recording::StampTime start = sys_days{year{2010} / 4 / 1} + hours{9};
    for (const int s : seconds) index->Add(start + std::chrono::seconds(s));
    player_.UseStampIndex(index, root_ + "rec/record_0.tag");
    ASSERT_TRUE(player_.HasStampIndex());
  }
  void Press(const std::string& keys) {
    for (const char key : keys) {
      if (key == ']') player_.PaceFaster();
      if (key == '[') player_.PaceSlower();
      if (key == '\\') player_.PaceNormal();
    }
  }
  // The frame shown as each wait began.
  void TrackFrames() {
    window_.onWait = [this](std::size_t) { drawn_.push_back(window_.frameNumberText); };
  }
};

TEST_F(RecordingPaceTest, FramesComeAtTheirStampsTimeSpreadOverTheirSecondAtEveryRate) {
  // Four frames in second 0, two in second 1, one in second 2.
  const std::vector<int> seconds{0, 0, 0, 0, 1, 1, 2};
  const struct {
    std::string keys;
    std::string label;
    std::vector<int> waits;  // the start pause, then after frames 1 .. 6
  } cases[] = {
      {"", "\xC3\x97" "1", {100, 250, 250, 250, 500, 500, 1}},
      {"]", "\xC3\x97" "2", {100, 125, 125, 125, 250, 250, 1}},
      {"[[[[", "\xC3\x97" "1/4", {100, 1000, 1000, 1000, 2000, 2000, 1}},
      // A quarter second is 3.906 ms at x64: each wait rounds up to whole
      // milliseconds, planned from the exact due time, not the late wake.
      {"]]]]]]]]", "\xC3\x97" "64", {100, 4, 4, 4, 8, 8, 1}},
      {"]]]\\", "\xC3\x97" "1", {100, 250, 250, 250, 500, 500, 1}},
  };
  for (const bool indexed : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.keys + (indexed ? " with the stamp index" : " from the headers"));
      Open(WriteStamped(seconds));
      if (indexed) GiveStampIndex(seconds);
      player_.PaceNormal();
      player_.SetRecordingPace(true);
      Press(c.keys);
      EXPECT_EQ(window_.paceRateText, c.label);
      window_.waits.clear();
      drawn_.clear();
      TrackFrames();
      player_.PlayButtonPress();
      EXPECT_EQ(window_.waits, c.waits);
      EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6"}));
      EXPECT_EQ(player_.LastPaceReport().PassedOver, 0);
      EXPECT_TRUE(window_.statuses.empty());
    }
  }
  // Off, the speed bar's pace is back and the label empty; the rate is kept.
  player_.SetRecordingPace(false);
  EXPECT_EQ(window_.paceRateText, "");
  EXPECT_EQ(player_.Rate().Text(), "\xC3\x97" "1");
  Open(WriteStamped(seconds));
  window_.waits.clear();
  player_.PlayButtonPress();
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 126, 126, 126, 126, 126, 126}));
}

TEST_F(RecordingPaceTest, AStepOfOverTwoSecondsIsNotWaitedOutAndTheStatusLineSaysWhatWasSkipped) {
  const struct {
    std::vector<int> seconds;
    std::vector<int> waits;
    std::vector<std::string> statuses;
  } cases[] = {
      {{0, 1, 3}, {100, 2000, 1}, {}},  // two seconds: waited
      {{0, 1, 4}, {100, 1000, 1}, {"跳过 3 秒"}},
      {{0, 1, 1, 11521, 11522}, {100, 500, 500, 1000, 1}, {"跳过 3 小时 12 分"}},
      {{0, 5, 4, 5}, {100, 1000, 1000, 1}, {"时间倒退 1 秒"}},
      // Frames naming no real time count under the second before them, and
      // with none before, go at the speed bar's pace.
      {{0, NoTime, NoTime}, {100, 334, 1}, {}},
      {{NoTime, NoTime, NoTime}, {100, 126, 1}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.seconds));
    Open(WriteStamped(c.seconds));
    player_.SetRecordingPace(true);
    window_.waits.clear();
    window_.statuses.clear();
    player_.PlayButtonPress();
    EXPECT_EQ(window_.waits, c.waits);
    EXPECT_EQ(window_.statuses, c.statuses);
    EXPECT_EQ(player_.Context().CurrentFrame, static_cast<int>(c.seconds.size()) - 1);
  }
}

TEST_F(RecordingPaceTest, AWindowTooSlowShowsTheFrameDueNowKeepsThePaceAndCountsWhatItPassedOver) {
  // Ten seconds of four frames each at x4: a frame due every 62.5 ms, but
  // drawing one takes 100.
  std::vector<int> seconds;
  for (int n = 0; n < 40; ++n) seconds.push_back(n / 4);
  Open(WriteStamped(seconds));
  player_.SetRecordingPace(true);
  Press("]]");
  window_.drawMs = 100;
  std::vector<std::pair<int, std::int64_t>> shown;  // frame, clock at its draw's end
  std::optional<std::int32_t> marked;
  window_.onWait = [&](std::size_t i) {
    if (i == 0) return;
    shown.emplace_back(player_.Context().CurrentFrame, window_.clockMs);
    // A mark set meanwhile falls on the frame shown, whatever was passed over.
    if (i == 5) {
      player_.MarkIn();
      marked = player_.Context().CurrentFrame;
    }
  };
  player_.PlayButtonPress();
  const std::int64_t start = 100;  // frame 1 is due as the start pause ends
  for (std::size_t k = 1; k < shown.size(); ++k) {
    SCOPED_TRACE(shown[k].first);
    EXPECT_GT(shown[k].first, shown[k - 1].first);
    // Due before its draw began, and the one after it not yet.
    const std::int64_t drawBegan = (shown[k].second - 100) * 1000;
    EXPECT_LE(start * 1000 + (shown[k].first - 1) * 62500, drawBegan);
    if (shown[k].first < 39) {
      EXPECT_GT(start * 1000 + shown[k].first * 62500, drawBegan);
    }
  }
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back().first, 39);
  const PaceReport& report = player_.LastPaceReport();
  EXPECT_EQ(report.Shown, static_cast<std::int64_t>(shown.size()));
  EXPECT_EQ(report.Shown + report.PassedOver, 39);
  EXPECT_GT(report.PassedOver, 10);
  // Every frame shown at most one draw and one frame's interval late.
  EXPECT_LE(report.LatenessQuantileMs(1.0), 100 + 63 + 1);
  ASSERT_FALSE(window_.statuses.empty());
  EXPECT_EQ(window_.statuses.back(), "跟不上录像时间，略过了 " + std::to_string(report.PassedOver) + " 帧");
  ASSERT_TRUE(marked && player_.Marks().In);
  EXPECT_EQ(*player_.Marks().In, *marked);
}

TEST_F(RecordingPaceTest, AnotherRecordingOpenedMeanwhileGoesOnAtItsOwnStamps) {
  Open(WriteStamped({0, 0, 0, 0, 1, 1, 1, 1}, "first"));
  const std::string second = WriteStamped({0, 1, 2}, "second");
  player_.SetRecordingPace(true);
  window_.onWait = [&](std::size_t i) {
    if (i == 2) Open(second);
  };
  player_.PlayButtonPress();
  // The first's quarter seconds, then its frame 1 at once, then a second.
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 250, 250, 1000, 1}));
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
}

TEST_F(RecordingPaceTest, HandlersDuringTheWaitsMoveItChangeItsRateOrTurnItOffAndABoxHoldsIt) {
  std::vector<int> seconds;
  for (int n = 0; n < 20; ++n) seconds.push_back(n);
  Open(WriteStamped(seconds));
  player_.SetRecordingPace(true);
  window_.onWait = [&](std::size_t i) {
    drawn_.push_back(window_.frameNumberText);
    if (i == 1) window_.UserTypesJump("0000010");  // goes on from 11, due at once
    if (i == 2) window_.clockMs += 5000;           // a box open inside the wait
    if (i == 3) player_.PaceFaster();              // from the next frame on
    if (i == 4) player_.SetRecordingPace(false);   // the speed bar's pace
  };
  player_.PlayButtonPress();
  EXPECT_EQ(Drawn(), (std::vector<std::string>{"0", "1", "11", "12", "13", "14", "15", "16", "17", "18", "19"}));
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 1000, 1000, 1000, 500, 126, 126, 126, 126, 126, 126}));
  // Held, it went on from where it stood instead of leaping.
  EXPECT_EQ(player_.LastPaceReport().PassedOver, 0);
}

}  // namespace
}  // namespace kesto::player::testing
