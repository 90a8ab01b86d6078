// Where each frame of an exported clip lands, and where the chapters go.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "jobs/clip_timing.h"
#include "jobs/time_cue.h"
#include "recording/timeline.h"

namespace kesto::jobs {
namespace {

using namespace std::chrono;
using recording::StampTime;

const StampTime Base = sys_days{2024y / 12 / 31} + 23h + 40min;

struct Case {
  const char* Name;
  // Each frame's stamp as seconds after Base; nothing for one that names no
  // real date-time.
  std::vector<std::optional<int>> Seconds;
  std::optional<std::pair<int, int>> Rate;
  std::vector<double> Starts;         // seconds into the clip
  std::vector<double> ChapterStarts;  // the first always at 0
  std::int64_t TickDen;
  double End;
};

TEST(ClipTiming, FramesFollowTheirStampsAndBreaksCloseUp) {
  const Case cases[] = {
      {"a second's frames spread over it", {0, 0, 0, 1, 1}, {}, {0, 1.0 / 3, 2.0 / 3, 1, 1.5}, {0}, 6, 2},
      {"a short gap stays", {0, 5, 5}, {}, {0, 5, 5.5}, {0}, 2, 6},
      {"a two-hour gap closes up", {0, 0, 7200, 7201}, {}, {0, 0.5, 1, 2}, {0, 1}, 2, 3},
      {"a step back closes up", {10, 11, 3, 4}, {}, {0, 1, 2, 3}, {0, 2}, 1, 4},
      {"a gap just over the limit breaks", {0, 11}, {}, {0, 1}, {0, 1}, 1, 2},
      {"a gap of the limit does not", {0, 10}, {}, {0, 10}, {0}, 1, 11},
      {"no real stamp takes the second before", {0, std::nullopt, 1}, {}, {0, 0.5, 1}, {0}, 2, 2},
      {"leading frames without one take the first", {std::nullopt, 3, 4}, {}, {0, 0.5, 1}, {0}, 2, 2},
      {"no stamp at all: one a second", {std::nullopt, std::nullopt}, {}, {0, 1}, {0}, 1, 2},
      {"a constant rate ignores the stamps", {0, 0, 7200}, std::pair{5, 2}, {0, 0.4, 0.8}, {0, 0.8}, 5, 1.2},
      {"seven and eleven in a second", {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}, {}, {0}, 77, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ClipTiming timing(10, c.Rate);
    for (std::size_t i = 0; i < c.Seconds.size(); ++i) {
      std::optional<StampTime> when;
      if (c.Seconds[i]) when = Base + seconds{*c.Seconds[i]};
      timing.Add(static_cast<std::int32_t>(100 + i), when, {"frame", std::to_string(100 + i), ""});
    }
    const ClipPlan plan = std::move(timing).Plan();
    ASSERT_EQ(plan.Frames.size(), c.Seconds.size());
    for (std::size_t i = 0; i < c.Starts.size(); ++i) {
      EXPECT_EQ(plan.Frames[i].Frame, static_cast<std::int32_t>(100 + i));
      EXPECT_NEAR(plan.Frames[i].StartUs, c.Starts[i] * MicrosPerSecond, 1) << i;
    }
    // Each frame lasts until the next; the clip ends after the last.
    for (std::size_t i = 0; i + 1 < plan.Frames.size(); ++i) {
      EXPECT_EQ(plan.Frames[i].StartUs + plan.Frames[i].DurationUs, plan.Frames[i + 1].StartUs) << i;
    }
    EXPECT_NEAR(plan.DurationUs(), c.End * MicrosPerSecond, 1);
    ASSERT_EQ(plan.Chapters.size(), c.ChapterStarts.size());
    for (std::size_t i = 0; i < plan.Chapters.size(); ++i) {
      EXPECT_NEAR(plan.Chapters[i].StartUs, c.ChapterStarts[i] * MicrosPerSecond, 1) << i;
      EXPECT_EQ(plan.Chapters[i].EndUs, i + 1 < plan.Chapters.size() ? plan.Chapters[i + 1].StartUs : plan.DurationUs());
    }
    EXPECT_EQ(plan.Chapters.front().Title, "frame 100");
    // Every start is a whole number of ticks.
    for (const ClipFrame& f : plan.Frames) {
      const double ticks = static_cast<double>(f.StartUs) * c.TickDen / plan.TickNum / MicrosPerSecond;
      EXPECT_NEAR(ticks, std::round(ticks), 1e-3) << f.Frame;
    }
    EXPECT_EQ(plan.TickDen, c.TickDen);
  }
}

TEST(ClipTiming, ChapterTitlesNameTheStampAfterEachBreak) {
  ClipTiming timing(10, std::nullopt);
  timing.Add(0, Base, {"first", "stretch", ""});
  timing.Add(1, Base + 2h, {"after", "the gap", ""});
  timing.Add(2, Base + 2h + 1s, {"same", "stretch", ""});
  timing.Add(3, Base, {"after", "the step back", ""});
  const ClipPlan plan = std::move(timing).Plan();
  std::vector<std::string> titles;
  for (const ClipChapter& c : plan.Chapters) titles.push_back(c.Title);
  EXPECT_EQ(titles, (std::vector<std::string>{"first stretch", "after the gap", "after the step back"}));
  EXPECT_EQ(plan.Timeline.BreakCount(), 2);
}

// Pieces of the recording (events) follow one another with nothing between,
// even within the gap, each a chapter; a piece's own breaks still count.
TEST(ClipTiming, EachPieceStartsAChapterRightAfterThePieceBefore) {
  ClipTiming timing(10, std::nullopt);
  timing.Add(10, Base, {"piece", "one", ""}, true);
  timing.Add(11, Base + 1s, {"", "", ""});
  timing.Add(20, Base + 5s, {"piece", "two", ""}, true);
  timing.Add(21, Base + 6s, {"", "", ""});
  timing.Add(30, Base + 6s, {"piece", "three", ""}, true);
  timing.Add(31, Base + 2h, {"its", "break", ""});
  const ClipPlan plan = std::move(timing).Plan();
  std::vector<double> starts;
  for (const ClipFrame& f : plan.Frames) starts.push_back(static_cast<double>(f.StartUs) / MicrosPerSecond);
  EXPECT_EQ(starts, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  std::vector<std::pair<double, std::string>> chapters;
  for (const ClipChapter& c : plan.Chapters) chapters.push_back({static_cast<double>(c.StartUs) / MicrosPerSecond, c.Title});
  EXPECT_EQ(chapters, (std::vector<std::pair<double, std::string>>{
                          {0, "piece one"}, {2, "piece two"}, {4, "piece three"}, {5, "its break"}}));
  EXPECT_EQ(plan.Timeline.BreakCount(), 1);
}

// The first frame after each closed-up step (a break, the time between
// pieces) tells the recording time the clip leaves out, by the stamps and
// at a constant rate alike; a kept step, or a step from or to a frame with
// no real stamp, tells nothing.
TEST(ClipTiming, TheFrameAfterAClosedUpStepTellsWhatItSkips) {
  const struct {
    const char* Name;
    std::vector<std::optional<int>> Seconds;  // after Base
    std::vector<bool> NewPiece;               // none: one piece
    std::vector<std::int64_t> ClosedUp;
  } cases[] = {
      {"a gap over the limit", {0, 1, 193, 194}, {}, {0, 0, 192, 0}},
      {"a gap of the limit is kept", {0, 10, 11}, {}, {0, 0, 0}},
      {"a step back", {100, 101, 7}, {}, {0, 0, -94}},
      {"around a frame with no real stamp", {0, std::nullopt, 7200, 7201}, {}, {0, 0, 7200, 0}},
      {"pieces, within the gap or not", {0, 1, 5, 6, 3600}, {false, false, true, false, true}, {0, 0, 4, 0, 3594}},
  };
  for (const auto& c : cases) {
    for (const auto& rate : {std::optional<std::pair<int, int>>{}, std::optional{std::pair{5, 1}}}) {
      SCOPED_TRACE(std::string(c.Name) + (rate ? ", a constant rate" : ", by the stamps"));
      ClipTiming timing(10, rate);
      for (std::size_t i = 0; i < c.Seconds.size(); ++i) {
        std::optional<StampTime> when;
        if (c.Seconds[i]) when = Base + seconds{*c.Seconds[i]};
        timing.Add(static_cast<std::int32_t>(i), when, {"", "", ""}, !c.NewPiece.empty() && c.NewPiece[i]);
      }
      const ClipPlan plan = std::move(timing).Plan();
      std::vector<std::int64_t> closedUp;
      for (const ClipFrame& f : plan.Frames) closedUp.push_back(f.ClosedUpSeconds);
      EXPECT_EQ(closedUp, c.ClosedUp);
    }
  }
}

// The time track's text: the stamp, the frame number, then what the frame
// is and skips, lengths in their units that are not 0.
TEST(TimeCue, TellsTheNumberTheIncompletePictureAndTheSkippedTime) {
  const struct {
    bool Incomplete;
    std::int64_t ClosedUp;
    const char* Cue;
  } cases[] = {
      {false, 0, "2024/12/31 23:40:05  #1234"},
      {true, 0, "2024/12/31 23:40:05  #1234  不完整"},
      {false, 192, "2024/12/31 23:40:05  #1234  跳过 3 分 12 秒"},
      {false, 7200, "2024/12/31 23:40:05  #1234  跳过 2 小时"},
      {true, 86400 + 5, "2024/12/31 23:40:05  #1234  不完整  跳过 1 天 5 秒"},
      {false, -94, "2024/12/31 23:40:05  #1234  时间倒退 1 分 34 秒"},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeCue("2024/12/31 23:40:05", 1234, c.Incomplete, c.ClosedUp), c.Cue);
}

// Every frame starts on a whole tick after the one before, in the ticks
// the container keeps, however many frames share a second.
void ExpectRisingTicks(const ClipPlan& plan, std::int64_t tickLimit) {
  EXPECT_LE(plan.TickDen, tickLimit);
  for (std::size_t i = 0; i + 1 < plan.Frames.size(); ++i) {
    ASSERT_LT(plan.Frames[i].Start, plan.Frames[i + 1].Start) << i;
    ASSERT_EQ(plan.Frames[i].Start + plan.Frames[i].Duration, plan.Frames[i + 1].Start) << i;
    ASSERT_LT(plan.Frames[i].StartUs, plan.Frames[i + 1].StartUs) << i;
  }
}

TEST(ClipTiming, ManyFramesInASecondGetTicksOfTheirOwn) {
  const struct {
    int PerSecond;
    std::int64_t Limit;
    std::int64_t TickDen;
    double SecondLasts;  // the crowded second, in the clip
  } cases[] = {
      {1500, MillisecondTicks, 1000, 1.5},  // matroska: a millisecond a frame
      {1500, FineTicks, 1500, 1},           // mp4: spread over the second, exactly
      {131072, FineTicks, 131072, 1},
      {1000, MillisecondTicks, 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.PerSecond) + " a second, up to " + std::to_string(c.Limit));
    ClipTiming timing(10, std::nullopt, c.Limit);
    for (int i = 0; i < c.PerSecond; ++i) timing.Add(i, Base, {"d", "t", ""});
    timing.Add(c.PerSecond, Base + 1s, {"d", "t", ""});
    const ClipPlan plan = std::move(timing).Plan();
    EXPECT_EQ(plan.TickDen, c.TickDen);
    ExpectRisingTicks(plan, c.Limit);
    EXPECT_NEAR(plan.Frames.back().StartUs, c.SecondLasts * MicrosPerSecond, 1);
  }
  // Runs whose common multiple no container keeps: the finest ticks parting
  // the longest run.
  ClipTiming timing(10, std::nullopt, FineTicks);
  int frame = 0;
  for (int n : {997, 991, 983, 1999}) {
    for (int i = 0; i < n; ++i) timing.Add(frame++, Base + seconds{n % 7}, {"d", "t", ""});
  }
  const ClipPlan plan = std::move(timing).Plan();
  EXPECT_EQ(plan.TickDen, 2000);
  ExpectRisingTicks(plan, FineTicks);
}

// Stamps that swing between the first and the last year a stamp can name,
// under the widest gap: every step is kept while the clip stays within its
// longest, no time overflows (the sanitizers watch), and the clip stays
// shorter than its longest plus a second a frame.
TEST(ClipTiming, SwingingStampsUnderTheWidestGapStayBounded) {
  const StampTime first = sys_days{2000y / 1 / 1};
  const StampTime last = sys_days{2255y / 12 / 31} + 23h + 59min + 59s;
  const StampTime middle = sys_days{2120y / 1 / 1};
  for (const std::int64_t gap : {std::int64_t{10}, recording::LongestStampStepSeconds, std::int64_t{INT64_MAX}}) {
    SCOPED_TRACE(gap);
    ClipTiming timing(gap, std::nullopt, FineTicks);
    for (int i = 0; i < 200; ++i) timing.Add(i, i % 4 == 0 ? first : i % 4 == 2 ? middle : last, {"d", "t", ""});
    const ClipPlan plan = std::move(timing).Plan();
    ExpectRisingTicks(plan, FineTicks);
    EXPECT_LE(plan.DurationUs(), (MaxClipSeconds + 200) * MicrosPerSecond);
    for (const ClipChapter& c : plan.Chapters) EXPECT_LE(c.StartUs, c.EndUs);
  }
}

}  // namespace
}  // namespace kesto::jobs
