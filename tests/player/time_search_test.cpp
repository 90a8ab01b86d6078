// Moving by recording time: the search is exact over the recording's order,
// whatever the stamps do, and a miss leaves the shown frame alone.
#include <thread>

#include "tests/player/player_fixture.h"

namespace kesto::player::testing {
namespace {

using namespace std::chrono;

recording::StampTime At(int seconds) {
  return sys_days(year(2010) / 4 / 1) + hours(9) + std::chrono::seconds(seconds);
}

class TimeSearchTest : public PlayerTest {};

TEST_F(TimeSearchTest, GoesToTheFirstFrameAtOrAfterATimeInTheRecordingsOrder) {
  // A break backwards after frame 3: the walk still finds frame 1 first.
  Open(WriteRecording(kesto::testing::SlotsStampedAt({0, 30, 90, 150, 10, 40, 200})));
  const struct {
    int seconds;
    std::optional<int> frame;
  } cases[] = {{0, 0}, {20, 1}, {30, 1}, {100, 3}, {160, 6}, {200, 6}, {201, std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    player_.GoToFrame(2);
    const bool found = player_.GoToTime(At(c.seconds));
    EXPECT_EQ(found, c.frame.has_value());
    EXPECT_EQ(player_.Context().CurrentFrame, c.frame.value_or(2));
    EXPECT_EQ(window_.frameNumberText, std::to_string(c.frame.value_or(2)));
  }
}

TEST_F(TimeSearchTest, AGivenTimeAfterEveryFrameIsAnsweredWithWhatTheRecordingHolds) {
  // Frames 0 and 4 carry no real time (month 13), frame 3 a step backwards.
  auto slots = kesto::testing::SlotsStampedAt({0, 30, 90, 10, 40});
  slots[0].Stamp.Month = 13;
  slots[4].Stamp.Month = 13;
  Open(WriteRecording(slots));
  player_.GoToFrame(2);
  player_.GoToGivenTime(At(30));
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  EXPECT_TRUE(window_.messages.empty());

  player_.GoToGivenTime(At(91));
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "录像中没有这个时间或之后的画面。");
  EXPECT_EQ(window_.messages[0].Icon, MessageIcon::None);
  // The nearest real stamps to either end, in the recording's order.
  EXPECT_EQ(window_.messages[0].Details, "录像开始：2010-04-01 09:00:30\n录像结束：2010-04-01 09:00:10");

  for (auto& slot : slots) slot.Stamp.Month = 13;
  Open(WriteRecording(slots, "unstamped"));
  window_.messages.clear();
  player_.GoToGivenTime(At(0));
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Details, "录像中没有可读的时间。");
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
}

TEST_F(TimeSearchTest, ATimeOfDayAloneGoesToEachDayThatHasItInTurn) {
  // Day 1 from 09:00 to 15:00, day 2 from 08:00 to 10:00, day 3 from
  // 14:30:05 to 16:00.
  const auto stamped = [](std::vector<writer::SlotStamp> stamps) {
    auto slots = kesto::testing::SlotsStampedAt(std::vector<int>(stamps.size(), 0));
    for (std::size_t n = 0; n < slots.size(); ++n) slots[n].Stamp = stamps[n];
    return slots;
  };
  Open(WriteRecording(stamped({{10, 4, 1, 9, 0, 0}, {10, 4, 1, 15, 0, 0}, {10, 4, 2, 8, 0, 0}, {10, 4, 2, 10, 0, 0},
                               {10, 4, 3, 14, 30, 5}, {10, 4, 3, 16, 0, 0}})));
  const auto time = [](const char* text) { return *recording::ParseTimeOfDayText(text); };
  const struct {
    const char* given;
    int frame;
    const char* status;
  } steps[] = {
      {"09:30:00", 1, "2010-04-01 15:00:00：有此时刻的第 1 天，共 2 天（再转到同一时刻即去下一天）"},
      {"09:30:00", 3, "2010-04-02 10:00:00：有此时刻的第 2 天，共 2 天（再转到同一时刻即去下一天）"},
      {"9:30:00", 1, "2010-04-01 15:00:00：有此时刻的第 1 天，共 2 天（再转到同一时刻即去下一天）"},  // round again
      {"14:30", 1, "2010-04-01 15:00:00：有此时刻的第 1 天，共 2 天（再转到同一时刻即去下一天）"},  // another time starts over
      {"14:30", 4, "2010-04-03 14:30:05：有此时刻的第 2 天，共 2 天（再转到同一时刻即去下一天）"},  // the minute reaches 14:30:05
      {"14:30:00", 1, "2010-04-01 15:00:00：有此时刻的第 1 天，共 1 天（再转到同一时刻即去下一天）"},
      {"14:30:00", 1, "2010-04-01 15:00:00：有此时刻的第 1 天，共 1 天（再转到同一时刻即去下一天）"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.given);
    player_.GoToTimeOfDay(time(step.given));
    EXPECT_EQ(player_.Context().CurrentFrame, step.frame);
    ASSERT_FALSE(window_.statuses.empty());
    EXPECT_EQ(window_.statuses.back(), step.status);
  }
  EXPECT_TRUE(window_.messages.empty());

  // A time no day has: the box says so, the frame stays.
  player_.GoToTimeOfDay(time("20:00"));
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Text, "录像中没有哪一天有这个时刻的画面。");
  EXPECT_EQ(window_.messages[0].Details, "录像开始：2010-04-01 09:00:00\n录像结束：2010-04-03 16:00:00");
  EXPECT_EQ(window_.besideRuns.size(), 1u);  // the stamps were read once

  // Another recording forgets the day gone to.
  Open(WriteRecording(stamped({{10, 4, 1, 9, 0, 0}, {10, 4, 2, 9, 0, 0}}), "two-days"));
  player_.GoToTimeOfDay(time("09:00"));
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
}

TEST_F(TimeSearchTest, AMinuteEitherWayFromTheShownFrame) {
  Open(WriteRecording(kesto::testing::SlotsStampedAt({0, 30, 90, 150, 155, 400})));
  player_.StepMinute(+1);  // at or after 60 s
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  player_.StepMinute(+1);  // 150 s
  EXPECT_EQ(player_.Context().CurrentFrame, 3);
  player_.StepMinute(-1);  // 90 s
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  player_.GoToFrame(5);
  player_.StepMinute(+1);  // nothing at or after 460 s: stays
  EXPECT_EQ(player_.Context().CurrentFrame, 5);
  EXPECT_EQ(window_.frameNumberText, "5");
}

// The stamps are read once per recording, beside the window, and later
// searches answer from them; a cancelled read moves nothing and says
// nothing; an index made for another recording is not taken.
TEST_F(TimeSearchTest, BeforeTheIndexComesHalvingAnswersWhereTheStampsRise) {
  Open(WriteRecording(kesto::testing::SlotsStampedAt({0, 30, 90, 150})));
  EXPECT_FALSE(player_.HasStampIndex());
  EXPECT_TRUE(player_.GoToTime(At(30)));
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  EXPECT_TRUE(player_.GoToTime(At(100)));
  player_.StepMinute(-1);
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  // After every stamp: the box tells the ends, still without an index.
  player_.GoToGivenTime(At(151));
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  ASSERT_EQ(window_.messages.size(), 1u);
  EXPECT_EQ(window_.messages[0].Details, "录像开始：2010-04-01 09:00:00\n录像结束：2010-04-01 09:02:30");
  EXPECT_EQ(window_.besideRuns, std::vector<std::string>(4, texts::TimeSearchTitleText));
  EXPECT_FALSE(player_.HasStampIndex());

  // Another recording: a search the user cancels gives no answer and no box.
  const std::string other = WriteRecording(kesto::testing::SlotsStampedAt({0, 10, 20}), "other");
  Open(other);
  window_.cancelBeside = true;
  player_.GoToGivenTime(At(10));
  EXPECT_EQ(window_.besideRuns.size(), 5u);
  EXPECT_EQ(player_.Context().CurrentFrame, 0);
  EXPECT_EQ(window_.messages.size(), 1u);
  EXPECT_FALSE(player_.HasStampIndex());
  window_.cancelBeside = false;

  // An index the window made for the first recording is refused; one for
  // this one answers without reading again.
  auto stale = std::make_shared<recording::StampIndex>();
  stale->Add(At(0));
  player_.UseStampIndex(stale, root_ + "elsewhere/record_0.tag");
  EXPECT_FALSE(player_.HasStampIndex());
  auto made = std::make_shared<recording::StampIndex>();
  for (const int second : {0, 10, 20}) made->Add(At(second));
  player_.UseStampIndex(made, other + "record_0.tag");
  ASSERT_TRUE(player_.HasStampIndex());
  EXPECT_TRUE(player_.GoToTime(At(15)));
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  EXPECT_EQ(window_.besideRuns.size(), 5u);
}

TEST_F(TimeSearchTest, WhereTheStampsDoNotRiseTheIndexAnswersAndIsKept) {
  Open(WriteRecording(kesto::testing::SlotsStampedAt({0, 30, 90, 150, 10, 40, 200})));
  // The halving sees 150 then 40: only every stamp proves frame 6.
  EXPECT_TRUE(player_.GoToTime(At(160)));
  EXPECT_EQ(player_.Context().CurrentFrame, 6);
  EXPECT_EQ(window_.besideRuns, (std::vector<std::string>{texts::TimeSearchTitleText, texts::StampIndexTitleText}));
  EXPECT_TRUE(player_.HasStampIndex());
  EXPECT_TRUE(player_.GoToTime(At(20)));
  EXPECT_EQ(player_.Context().CurrentFrame, 1);
  EXPECT_EQ(window_.besideRuns.size(), 2u);
}

TEST_F(TimeSearchTest, ASearchWaitsForTheIndexBeingBuiltInsteadOfReadingAnother) {
  const std::string folder = WriteRecording(kesto::testing::SlotsStampedAt({0, 30, 90, 150, 10, 40, 200}));
  Open(folder);
  // The build's index differs from the file's stamps, to tell which answered.
  auto made = std::make_shared<recording::StampIndex>();
  for (const int second : {0, 100, 200, 300, 400, 500, 600}) made->Add(At(second));
  auto build = std::make_shared<jobs::StampIndexBuild>();
  player_.ExpectStampIndex(build, folder + "record_0.tag");

  // A wait the user cancels: no index, and none read beside the build.
  window_.cancelBeside = true;
  player_.GoToTimeOfDay(*recording::ParseTimeOfDayText("09:00"));
  EXPECT_EQ(window_.besideRuns, std::vector<std::string>{texts::StampIndexTitleText});
  EXPECT_FALSE(player_.HasStampIndex());
  window_.cancelBeside = false;

  std::thread builder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    build->Finish(made);
  });
  EXPECT_TRUE(player_.GoToTime(At(160)));
  builder.join();
  EXPECT_EQ(player_.Context().CurrentFrame, 2);
  EXPECT_EQ(window_.besideRuns, (std::vector<std::string>{texts::StampIndexTitleText, texts::TimeSearchTitleText,
                                                          texts::StampIndexTitleText}));
  EXPECT_TRUE(player_.HasStampIndex());

  // A build that stopped without an index, or one of another recording:
  // the search reads its own.
  Open(folder);
  auto stopped = std::make_shared<jobs::StampIndexBuild>();
  stopped->Finish(nullptr);
  player_.ExpectStampIndex(stopped, folder + "record_0.tag");
  window_.besideRuns.clear();
  EXPECT_TRUE(player_.GoToTime(At(160)));
  EXPECT_EQ(player_.Context().CurrentFrame, 6);
  EXPECT_EQ(window_.besideRuns.size(), 3u);
  Open(folder);
  player_.ExpectStampIndex(build, root_ + "elsewhere/record_0.tag");
  EXPECT_TRUE(player_.GoToTime(At(160)));
  EXPECT_EQ(player_.Context().CurrentFrame, 6);
}

TEST_F(TimeSearchTest, WithoutARecordingItSaysNotLoaded) {
  EXPECT_FALSE(player_.GoToTime(At(0)));
  player_.StepMinute(+1);
  player_.GoToGivenTime(At(0));
  ASSERT_EQ(window_.messages.size(), 3u);
  for (const auto& message : window_.messages) {
    EXPECT_EQ(message.Text, texts::MainText(texts::TextKey::NotLoadedText));
  }
}

}  // namespace
}  // namespace kesto::player::testing
