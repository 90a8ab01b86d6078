// The time axis's arithmetic: tick steps, labels and their places.
#include "desktop/time_axis.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kesto::desktop {
namespace {

using std::chrono::seconds;

constexpr std::int64_t SecondsPerDay = 86400;

bool IsMidnight(std::int64_t when) { return when % SecondsPerDay == 0; }

QString FormatOf(seconds step) {
  if (step < std::chrono::minutes(1)) return QStringLiteral("HH:mm:ss");
  if (step < std::chrono::days(1)) return QStringLiteral("HH:mm");
  return QStringLiteral("MM-dd");
}

// The stamp's own fields: the seconds are read as UTC, which converts nothing.
QString Format(std::int64_t when, const QString& format) {
  return QDateTime::fromSecsSinceEpoch(when, QTimeZone::utc()).toString(format);
}

}  // namespace

seconds TickStepFor(double secondsPerPixel, const std::function<double(seconds)>& room) {
  // A step of 60 s at 0.5 s per pixel puts its ticks 120 pixels apart, which fits when the room is
  // 120 or less.
  const auto fits = [&](seconds step) { return static_cast<double>(step.count()) / secondsPerPixel >= room(step); };
  for (const seconds rung : TickLadder) {
    if (fits(rung)) return rung;
  }
  // Starts at 56 days, as 28 has just failed. The doubling ends only if room stops growing with
  // the step, as LabelRoom does from a day up, where the format stays the same.
  seconds step = std::end(TickLadder)[-1] * 2;
  while (!fits(step)) step *= 2;
  return step;
}

double LabelRoom(const QFontMetrics& metrics, seconds step) {
  const std::int64_t widest = 23 * 3600 + 59 * 60 + 59;  // 23:59:59 on 12-31 of 1970
  const std::int64_t newYearsEve = 364 * SecondsPerDay;
  return std::max(metrics.horizontalAdvance(Format(newYearsEve + widest, FormatOf(step))),
                  metrics.horizontalAdvance(Format(newYearsEve, FormatOf(std::chrono::days(1))))) +
         LabelGap;
}

std::optional<seconds> MinorStepFor(seconds step, double secondsPerPixel, double minimumPixels) {
  std::optional<seconds> minor;
  for (const seconds rung : TickLadder) {
    // The ladder rises, so the last rung to pass is the coarsest. Under 7 days, 2 days does not
    // divide it and 1 day is taken if wide enough.
    if (rung < step && step.count() % rung.count() == 0 &&
        static_cast<double>(rung.count()) / secondsPerPixel >= minimumPixels) {
      minor = rung;
    }
  }
  return minor;
}

std::int64_t FirstTickAt(double from, seconds step) {
  // Multiples count from the epoch, so panning never moves a tick to another time. With a step of
  // 60, 125.5 gives 180 and 120 stays 120.
  return static_cast<std::int64_t>(std::ceil(from / static_cast<double>(step.count()))) * step.count();
}

QString TickLabel(std::chrono::sys_seconds when, seconds step) {
  const std::int64_t at = when.time_since_epoch().count();
  return Format(at, IsMidnight(at) ? FormatOf(std::chrono::days(1)) : FormatOf(step));
}

std::vector<std::optional<int>> PlaceLabels(const std::vector<LabelPlace>& labels, int width) {
  std::vector<std::optional<int>> lefts(labels.size());
  std::vector<bool> shifted(labels.size(), false);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelPlace& label = labels[i];
    // Also keeps the upper bound of the clamp below from going negative.
    if (label.Width > width) continue;
    const int centred = label.Centre - label.Width / 2;
    lefts[i] = std::clamp(centred, 0, width - label.Width);
    // In a width of 100, a label 40 wide centred on 10 would start at -10; it is moved to 0 and
    // counts as shifted.
    shifted[i] = *lefts[i] != centred;
  }
  // A shifted label gives way to a neighbour it would crowd; two labels in
  // their own places stand a step apart, which leaves them room.
  std::optional<std::size_t> previous;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (!lefts[i]) continue;
    // Expects labels ordered from left to right. In a width of 100, labels 40 wide centred on 50
    // and 95 start at 30 and 60; 30 + 40 + 12 is past 60, so the shifted second one goes.
    if (previous && *lefts[*previous] + labels[*previous].Width + LabelGap > *lefts[i]) {
      // Tested before the previous label, so of two shifted labels the earlier stays.
      if (shifted[i]) {
        lefts[i].reset();
        continue;
      }
      if (shifted[*previous]) lefts[*previous].reset();
    }
    previous = i;
  }
  return lefts;
}

}  // namespace kesto::desktop
