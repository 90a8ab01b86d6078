// The timeline's time axis as arithmetic: the step between its ticks at a
// zoom, the finer step of its minor ticks, the tick labels' texts and where
// each label goes so that none stands out of the control. No widget: the
// timeline draws what these work out.
#pragma once

#include <QFontMetrics>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kesto::desktop {

// The tick steps, finest first; past the last the step doubles.
inline constexpr std::chrono::seconds TickLadder[] = {
    std::chrono::seconds(1),  std::chrono::seconds(5),  std::chrono::seconds(15), std::chrono::seconds(30),
    std::chrono::minutes(1),  std::chrono::minutes(5),  std::chrono::minutes(15), std::chrono::minutes(30),
    std::chrono::hours(1),    std::chrono::hours(3),    std::chrono::hours(6),    std::chrono::hours(12),
    std::chrono::days(1),     std::chrono::days(2),     std::chrono::days(7),     std::chrono::days(14),
    std::chrono::days(28)};

// The least space between two labels, beside their own widths.
inline constexpr int LabelGap = 12;

// The finest step of the ladder whose ticks stand at least room(step) pixels
// apart at secondsPerPixel, room giving the pixels a label of that step
// takes; past the ladder's last step, that step doubled until they do.
std::chrono::seconds TickStepFor(double secondsPerPixel, const std::function<double(std::chrono::seconds)>& room);

// The pixels a label of a step takes in metrics with LabelGap beside it: the
// widest of its format's texts and of a day's, which a tick at midnight writes.
double LabelRoom(const QFontMetrics& metrics, std::chrono::seconds step);

// The step of the minor ticks under a major step: the coarsest rung of the
// ladder finer than it that divides it and whose ticks stand at least
// minimumPixels apart; none when no rung does.
std::optional<std::chrono::seconds> MinorStepFor(std::chrono::seconds step, double secondsPerPixel,
                                                 double minimumPixels);

// The first multiple of step at or after from (seconds since the epoch).
std::int64_t FirstTickAt(double from, std::chrono::seconds step);

// The tick label's format at a step: "HH:mm:ss" below a minute, "HH:mm"
// below a day, "MM-dd" from a day up; a tick at midnight is labelled with its
// day at any step, so that a view across days shows where each begins.
QString TickLabel(std::chrono::sys_seconds when, std::chrono::seconds step);

// A label to place: the column of its tick and its text's width.
struct LabelPlace {
  int Centre = 0;
  int Width = 0;
};

// The left edge of each label in a control width pixels wide, or none for
// one left off. A label stands centred on its tick; one that would stand out
// of the control is shifted inward to its edge, and left off when it would
// then come nearer than LabelGap to a neighbour (or is wider than the
// control), so that no label is ever cut at an edge.
std::vector<std::optional<int>> PlaceLabels(const std::vector<LabelPlace>& labels, int width);

}  // namespace kesto::desktop
