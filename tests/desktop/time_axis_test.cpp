// The time axis's arithmetic without a widget: the tick step a zoom takes,
// the minor ticks under it, the labels' texts and where the labels go at the
// control's edges.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "desktop/time_axis.h"

namespace kesto::desktop {
namespace {

using namespace std::chrono;

sys_seconds OnDay(int day, int hour, int minute, int second = 0) {
  return sys_days{year{2024} / 3 / day} + hours(hour) + minutes(minute) + seconds(second);
}
sys_seconds At(int hour, int minute, int second = 0) { return OnDay(15, hour, minute, second); }

TEST(TimeAxis, StepIsTheFinestOfTheLadderThatLeavesRoom) {
  const auto fifty = [](seconds) { return 50.0; };
  // Labels of seconds are the widest.
  const auto wideSeconds = [](seconds step) { return step < minutes(1) ? 80.0 : 40.0; };
  struct Case {
    double secondsPerPixel;
    std::function<double(seconds)> room;
    seconds expected;
  };
  const Case cases[] = {
      {0.01, fifty, seconds(1)},   {0.1, fifty, seconds(5)},      {0.25, fifty, seconds(15)},
      {1, fifty, minutes(1)},      {10, fifty, minutes(15)},      {60, fifty, hours(1)},
      {1000, fifty, days(1)},      {30000, fifty, days(28)},      {100000, fifty, days(112)},  // past the ladder
      {0.5, fifty, seconds(30)},   {0.1, wideSeconds, seconds(15)}, {0.5, wideSeconds, minutes(1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TickStepFor(c.secondsPerPixel, c.room), c.expected) << c.secondsPerPixel;
  }
}

TEST(TimeAxis, LabelFollowsTheStepAndNamesTheDayAtMidnight) {
  const struct {
    sys_seconds when;
    seconds step;
    const char* expected;
  } cases[] = {
      {At(9, 5, 7), seconds(5), "09:05:07"},   {At(9, 5), minutes(5), "09:05"}, {At(18, 0), hours(6), "18:00"},
      {OnDay(16, 0, 0), days(1), "03-16"},     {OnDay(16, 0, 0), hours(3), "03-16"},
      {OnDay(16, 0, 0), seconds(1), "03-16"},
  };
  for (const auto& c : cases) EXPECT_EQ(TickLabel(c.when, c.step).toStdString(), c.expected) << c.expected;
}

TEST(TimeAxis, MinorTicksDivideTheStepWhereTheyStandApart) {
  const struct {
    seconds step;
    double secondsPerPixel;
    std::optional<seconds> expected;
  } cases[] = {
      {minutes(1), 0.1, seconds(30)},  // 30 s divides a minute and stands 300 pixels apart
      {minutes(1), 2, seconds(30)},    // 15 pixels apart
      {minutes(1), 10, std::nullopt},  // 3 pixels: too close
      {minutes(15), 1, minutes(5)},    // 15 min is no multiple of 30 min, 5 min is the coarsest finer rung dividing it
      {seconds(1), 0.001, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MinorStepFor(c.step, c.secondsPerPixel, 5), c.expected) << c.step.count() << " " << c.secondsPerPixel;
  }
  EXPECT_EQ(FirstTickAt(59.5, seconds(30)), 60);
  EXPECT_EQ(FirstTickAt(60, seconds(30)), 60);
  EXPECT_EQ(FirstTickAt(-31, seconds(30)), -30);
}

// Labels 40 pixels wide in a control of 200: the ones at the edges are moved
// inside it while they leave room beside their neighbour, else left off.
TEST(TimeAxis, LabelsAtTheEdgesAreShiftedInsideOrLeftOff) {
  using Lefts = std::vector<std::optional<int>>;
  const struct {
    const char* what;
    std::vector<LabelPlace> labels;
    Lefts expected;
  } cases[] = {
      {"all inside: centred on their ticks", {{30, 40}, {100, 40}, {170, 40}}, Lefts{10, 80, 150}},
      {"cut at both edges: shifted inward", {{5, 40}, {100, 40}, {195, 40}}, Lefts{0, 80, 160}},
      {"a tick at the very edge", {{0, 40}, {199, 40}}, Lefts{0, 160}},
      {"shifted onto its neighbour: left off", {{2, 40}, {60, 40}, {118, 40}, {176, 40}},
       Lefts{std::nullopt, 40, 98, 156}},
      {"two shifted labels crowding each other: the later gives way", {{10, 110}, {190, 110}},
       Lefts{0, std::nullopt}},
      {"wider than the control", {{100, 240}}, Lefts{std::nullopt}},
      {"none", {}, Lefts{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Lefts lefts = PlaceLabels(c.labels, 200);
    EXPECT_EQ(lefts, c.expected);
    for (std::size_t i = 0; i < lefts.size(); ++i) {
      if (!lefts[i]) continue;
      EXPECT_GE(*lefts[i], 0);
      EXPECT_LE(*lefts[i] + c.labels[i].Width, 200);
    }
  }
}

}  // namespace
}  // namespace kesto::desktop
