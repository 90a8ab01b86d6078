// The main body of a recording's stamps against outliers: absurd stamps at
// either end are set aside, a real recording in parts is not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <vector>

#include "recording/stamp_body.h"

namespace kesto::recording {
namespace {

using namespace std::chrono;

// Builds a moment in March 2024, so the rows differ only in day and time of day: At(15, 11, 0, 11)
// is 15 March, 11:00:11.
StampTime At(int day, int hour, int minute = 0, int second = 0) {
  return sys_days{year{2024} / 3 / day} + hours(hour) + minutes(minute) + seconds(second);
}
// A run of a single frame starts and ends at the same stamp and has a count of 1.
StampRun Lone(StampTime when) { return {when, when, 1}; }

// Passed to every call as the break limit. The lone frame at 11:00:11 stands 11 seconds after the
// hour's end, one more than this.
constexpr std::int64_t BreakSeconds = 10;

TEST(StampBody, SetsAsideWhatStandsFarOutsideAndKeepsARealRecording) {
  // An hour at 10:00 of 3600 frames, the frame a second.
  const StampRun hour{At(15, 10), At(15, 11), 3600};
  // Share of frames alone does not decide a row. 30 frames beside 3600 are about 0.8 % and are set
  // aside a day later, yet stay when only half an hour away; one frame of four is 25 % and still
  // goes when it is 400 days off.
  const struct {
    const char* what;
    std::vector<StampRun> runs;
    StampTime from, to;
    // Indices into runs as listed, not in order of time: with a lone frame at each end, the one of
    // 1 March is runs[2] and so in before, while runs[0], 3000 days on, is in after.
    std::vector<std::size_t> before, after;
  } cases[] = {
      {"one run", {hour}, At(15, 10), At(15, 11), {}, {}},
      {"a lone frame a year on", {hour, Lone(At(15, 10) + days(365))}, At(15, 10), At(15, 11), {}, {1}},
      {"a lone frame a year back, given last", {hour, Lone(At(15, 10) - days(365))}, At(15, 10), At(15, 11), {1}, {}},
      {"a lone frame at each end", {Lone(At(15, 10) + days(3000)), hour, Lone(At(1, 0))}, At(15, 10), At(15, 11),
       {2}, {0}},
      {"lone frames both at the year 2000",
       {Lone(sys_days{year{2000} / 1 / 1}), Lone(sys_days{year{2000} / 1 / 1} + seconds(20)), hour},
       At(15, 10), At(15, 11), {0, 1}, {}},
      {"a short stretch, under 1 %, a day later", {hour, {At(16, 10), At(16, 10, 0, 30), 30}}, At(15, 10), At(15, 11),
       {}, {1}},
      {"a short stretch close by stays", {hour, {At(15, 11, 30), At(15, 11, 30, 30), 30}}, At(15, 10),
       At(15, 11, 30, 30), {}, {}},
      {"a lone frame just past the break limit stays: it squeezes nothing",
       {hour, Lone(At(15, 11, 0, 11))}, At(15, 10), At(15, 11, 0, 11), {}, {}},
      {"two parts on two days, each at least 1 %, stay", {hour, {At(17, 9), At(17, 9, 1), 60}},
       At(15, 10), At(17, 9, 1), {}, {}},
      {"a lone frame a year on behind two real parts",
       {hour, {At(17, 9), At(17, 9, 1), 60}, Lone(At(20, 0) + days(365))}, At(15, 10), At(17, 9, 1), {}, {2}},
      {"a short stretch under 1 % among many more: events of a day stay",
       {{At(15, 8), At(15, 8, 0, 30), 30}, {At(15, 9), At(15, 9, 1), 60}, hour, {At(15, 14), At(15, 14, 0, 20), 20}},
       At(15, 8), At(15, 14, 0, 20), {}, {}},
      {"a small recording with one absurd frame", {{At(15, 10), At(15, 10, 0, 2), 3}, Lone(At(15, 10) + days(400))},
       At(15, 10), At(15, 10, 0, 2), {}, {1}},
      {"two lone frames, a year apart: nothing to tell apart", {Lone(At(15, 10)), Lone(At(15, 10) + days(365))},
       At(15, 10), At(15, 10) + days(365), {}, {}},
      {"a clock a frame a minute: every frame alone, none set aside",
       {Lone(At(15, 10)), Lone(At(15, 10, 1)), Lone(At(15, 10, 2)), Lone(At(15, 10, 3)), Lone(At(15, 10, 4))},
       At(15, 10), At(15, 10, 4), {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto body = FindStampBody(c.runs, BreakSeconds);
    // The result is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(body);
    EXPECT_EQ(body->From, c.from);
    EXPECT_EQ(body->To, c.to);
    EXPECT_EQ(body->Before, c.before);
    EXPECT_EQ(body->After, c.after);
  }
  // Without runs there is no body to report, so the result is empty.
  EXPECT_FALSE(FindStampBody({}, BreakSeconds));
}

// A clock that steps back: runs overlap in time, and a frame a year off in
// the middle of the recording's order is still set aside.
TEST(StampBody, RunsThatOverlapAfterAClockSteppedBack) {
  // The second hour starts at 10:30, before the first ends at 11:00, so the body spans both, 10:00
  // to 11:30.
  const std::vector<StampRun> runs = {{At(15, 10), At(15, 11), 3600},
                                      Lone(At(15, 10, 30) + days(365)),
                                      {At(15, 10, 30), At(15, 11, 30), 3600}};
  const auto body = FindStampBody(runs, BreakSeconds);
  ASSERT_TRUE(body);
  EXPECT_EQ(body->From, At(15, 10));
  EXPECT_EQ(body->To, At(15, 11, 30));
  // After refers to time, not to place in the list: run 1 is listed between the two hours but is
  // stamped a year later.
  EXPECT_EQ(body->After, std::vector<std::size_t>{1});
}

}  // namespace
}  // namespace kesto::recording
