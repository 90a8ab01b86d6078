// The recording's activity in the player on FakeWindow: N and Shift+N from
// event to event, the region the events follow, playback skipping quiet
// stretches, and the timeline's stretches and nearest frame by time.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "recording/stamp_index.h"
#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

using namespace std::chrono_literals;

const recording::StampTime Start = std::chrono::sys_days{std::chrono::year{2010} / 4 / 1} + 9h;

class EventsTest : public PlayerTest {
 protected:
  // Opens 25 frames a second apart whose top left cells change in frames
  // 3-5, 12-14 and 20-21: three events, far enough apart not to join.
  void OpenWithEvents() {
    folder = WriteGoodRecording(25);
    Open(folder);
    player_.UseActivity(Scan({3, 4, 5, 12, 13, 14, 20, 21}), folder + "record_0.tag");
  }

  static std::shared_ptr<const jobs::ActivityScan> Scan(const std::vector<int>& active) {
    auto scan = std::make_shared<jobs::ActivityScan>();
    scan->Span = {0, 24};
    const jobs::CellGrid grid = jobs::CellGrid::For(352, 288);
    scan->Track.SetGrid(grid);
    std::vector<std::uint64_t> quiet(static_cast<std::size_t>(grid.MapWords())), changed = quiet;
    changed[0] = 0b11;  // two cells: enough for an event
    for (int n = 0; n < 25; ++n) {
      const bool on = std::find(active.begin(), active.end(), n) != active.end();
      scan->Track.Add(Start + std::chrono::seconds(n), n == 0 ? jobs::FrameActivity::First : jobs::FrameActivity::Compared,
                      on ? changed : quiet);
    }
    return scan;
  }

  std::vector<int> Firsts() const {
    std::vector<int> firsts;
    for (const auto& e : player_.Events()) firsts.push_back(e.FirstFrame);
    return firsts;
  }

  std::string folder;
  std::vector<std::string> drawn;  // the frame shown at each wait
};

TEST_F(EventsTest, NAndShiftNGoToTheStartOfTheNextAndThePreviousEventAndStayAtTheEnds) {
  OpenWithEvents();
  ASSERT_EQ(Firsts(), (std::vector<int>{3, 12, 20}));
  const struct {
    int from;
    bool next;
    int to;
  } cases[] = {
      {0, true, 3},   {3, true, 12},   {4, true, 12},   {13, true, 20},  {20, true, 20},  {24, true, 24},
      {24, false, 20}, {20, false, 12}, {13, false, 12}, {12, false, 3}, {3, false, 3},   {0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.next ? " N" : " Shift+N"));
    player_.GoToFrame(c.from);
    c.next ? player_.NextEvent() : player_.PreviousEvent();
    EXPECT_EQ(player_.Context().CurrentFrame, c.to);
    EXPECT_EQ(window_.frameNumberText, std::to_string(c.to));
  }
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(EventsTest, AtEitherEndTheStatusLineSaysThereIsNoFurtherEvent) {
  OpenWithEvents();
  player_.GoToFrame(20);
  player_.NextEvent();
  player_.GoToFrame(3);
  player_.PreviousEvent();
  player_.NextEvent();
  EXPECT_EQ(window_.statuses, (std::vector<std::string>{"后面没有活动事件了", "前面没有活动事件了", "第 2 个活动事件，共 3 个"}));
  EXPECT_EQ(player_.Context().CurrentFrame, 12);
  EXPECT_TRUE(window_.messages.empty());
}

TEST_F(EventsTest, DuringTheFirstScanNAnswersFromTheEventsFoundSoFar) {
  folder = WriteGoodRecording(25);
  Open(folder);
  const std::string path = folder + "record_0.tag";
  window_.scanning = true;
  player_.NextEvent();  // nothing found yet
  // The scan has got to frame 15: the events starting at 3 and 12.
  const auto scores = jobs::ScoresIn(Scan({3, 4, 5, 12, 13, 14, 20, 21})->Track, std::nullopt);
  player_.AddScannedScores({scores.begin(), scores.begin() + 16}, std::nullopt, path);
  player_.NextEvent();
  player_.NextEvent();
  player_.NextEvent();  // 20 is not found yet
  // Scores of another recording, or told for another region, are not taken.
  player_.AddScannedScores({scores.begin() + 16, scores.end()}, std::nullopt, root_ + "other/record_0.tag");
  player_.AddScannedScores({scores.begin() + 16, scores.end()}, jobs::PictureRegion{0, 0, 16, 8}, path);
  player_.NextEvent();
  EXPECT_EQ(player_.Context().CurrentFrame, 12);
  EXPECT_EQ(window_.statuses, (std::vector<std::string>{
                                  "仍在查找活动：目前找到的 0 个事件中，后面没有了",
                                  "第 1 个活动事件；仍在查找活动，目前找到 2 个",
                                  "第 2 个活动事件；仍在查找活动，目前找到 2 个",
                                  "仍在查找活动：目前找到的 2 个事件中，后面没有了",
                                  "仍在查找活动：目前找到的 2 个事件中，后面没有了",
                              }));

  // Once the whole scan has come, its events answer.
  window_.scanning = false;
  player_.UseActivity(Scan({3, 4, 5, 12, 13, 14, 20, 21}), path);
  player_.NextEvent();
  EXPECT_EQ(player_.Context().CurrentFrame, 20);
  EXPECT_EQ(window_.statuses.back(), "第 3 个活动事件，共 3 个");

  // A region drawn during a scan drops what was found for the former one.
  Open(folder);
  window_.scanning = true;
  player_.AddScannedScores(scores, std::nullopt, path);
  player_.SetRegion(jobs::PictureRegion{0, 0, 16, 8});
  player_.NextEvent();
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
  EXPECT_EQ(window_.statuses.back(), "仍在查找活动：目前找到的 0 个事件中，后面没有了");
}

TEST_F(EventsTest, EventsJoinedFromScoresAreTheKeptTracksEvents) {
  // Fed one score at a time, as a running scan tells them, the joiner
  // finds what the finished scan's track gives.
  const auto scan = Scan({1, 2, 4, 5, 9, 12, 13, 24});
  jobs::EventJoiner joiner;
  for (const auto& score : jobs::ScoresIn(scan->Track, std::nullopt)) joiner.Add(score);
  const auto kept = jobs::EventsIn(scan->Track, std::nullopt);
  ASSERT_TRUE(kept.Ok());
  EXPECT_EQ(joiner.Events(), *kept);
  EXPECT_EQ(kept->size(), 4u);  // 1-5 (a 2 s pause joins), 9, 12-13, 24
}

TEST_F(EventsTest, TheEventsFollowTheRegionAndAnotherRecordingClearsThem) {
  OpenWithEvents();
  player_.SetRegion(jobs::PictureRegion{200, 200, 60, 60});  // away from the changed cells
  EXPECT_TRUE(player_.Events().empty());
  player_.NextEvent();
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
  player_.SetRegion(jobs::PictureRegion{0, 0, 16, 8});
  EXPECT_EQ(Firsts(), (std::vector<int>{3, 12, 20}));
  player_.SetRegion(jobs::PictureRegion{400, 400, 10, 10});  // outside the picture
  EXPECT_TRUE(player_.Events().empty());

  // A scan of another recording is not taken; opening one clears all.
  player_.UseActivity(Scan({1, 2}), root_ + "other/record_0.tag");
  EXPECT_TRUE(player_.Events().empty());
  Open(WriteGoodRecording(25, "second"));
  EXPECT_EQ(player_.Activity(), nullptr);
  EXPECT_EQ(player_.Region(), std::nullopt);
}

TEST_F(EventsTest, SkippingQuietStretchesPlaysTheEventsAloneAndStopsAfterTheLast) {
  OpenWithEvents();
  window_.onWait = [this](std::size_t) { drawn.push_back(window_.frameNumberText); };
  player_.SetSkipQuiet(true);
  player_.PlayButtonPress();
  EXPECT_EQ(drawn, (std::vector<std::string>{"0", "3", "4", "5", "12", "13", "14", "20", "21"}));
  EXPECT_EQ(player_.Context().CurrentFrame, 21);
  EXPECT_EQ(window_.barPosition, 21);

  // Off again, or without kept activity, every frame plays.
  drawn.clear();
  player_.SetSkipQuiet(false);
  player_.GoToFrame(21);
  player_.PlayButtonPress();
  EXPECT_EQ(drawn.size(), 4u);  // the start pause, then 22, 23, 24
  EXPECT_EQ(player_.Context().CurrentFrame, 24);
}

TEST_F(EventsTest, AtTheRecordingsPaceSkippingQuietWaitsOutNoQuietStretch) {
  OpenWithEvents();  // a frame a second
  window_.onWait = [this](std::size_t) { drawn.push_back(window_.frameNumberText); };
  player_.SetSkipQuiet(true);
  player_.SetRecordingPace(true);
  player_.PlayButtonPress();
  EXPECT_EQ(drawn, (std::vector<std::string>{"0", "3", "4", "5", "12", "13", "14", "20", "21"}));
  // Into the next event one frame's interval after the last one shown, as
  // over a break, but not told as skipped: the mode says it skips.
  EXPECT_EQ(window_.waits, (std::vector<int>{100, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1}));
  EXPECT_TRUE(window_.statuses.empty());
}

TEST_F(EventsTest, TheTimelineFindsTheStretchesAndTheFrameNearestATime) {
  // Frames 0-4 stamped 0-4 s after the start, 5-9 at 100-104 s.
  folder = WriteGoodRecording(10);
  Open(folder);
  auto index = std::make_shared<recording::StampIndex>();
  for (int n = 0; n < 10; ++n) index->Add(Start + std::chrono::seconds(n < 5 ? n : 95 + n));
  player_.UseStampIndex(index, folder + "record_0.tag");
  const auto stretches = player_.RecordedStretches();
  ASSERT_EQ(stretches.size(), 2u);
  EXPECT_EQ(stretches[0].FirstFrame, 0);
  EXPECT_EQ(stretches[0].LastFrame, 4);
  EXPECT_EQ(stretches[1].From, Start + 100s);
  EXPECT_EQ(stretches[1].To, Start + 104s);

  const struct {
    std::chrono::seconds at;
    int frame;
  } cases[] = {{-10s, 0}, {2s, 2}, {4s, 4}, {50s, 4}, {60s, 5}, {103s, 8}, {1000s, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at.count());
    EXPECT_EQ(player_.FrameNearTime(Start + c.at), c.frame);
    EXPECT_TRUE(player_.GoToNearTime(Start + c.at));
    EXPECT_EQ(player_.Context().CurrentFrame, c.frame);
  }
  EXPECT_TRUE(window_.besideRuns.empty());  // answered from the index, never read again
}

}  // namespace
}  // namespace kesto::player::testing
