// Telling a recording's main body of stamps from the outliers at its ends.
#include "recording/stamp_body.h"

#include <algorithm>
#include <numeric>

namespace kesto::recording {
namespace {

std::int64_t SecondsBetween(StampTime from, StampTime to) { return (to - from).count(); }

}  // namespace

std::optional<StampBody> FindStampBody(std::span<const StampRun> runs, std::int64_t breakSeconds) {
  if (runs.empty()) return std::nullopt;
  const std::size_t n = runs.size();
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return runs[a].From < runs[b].From; });
  const auto run = [&](std::size_t i) -> const StampRun& { return runs[order[i]]; };

  std::int64_t total = 0;
  for (const StampRun& r : runs) total += std::max<std::int64_t>(r.Frames, 0);
  // Ends to set aside: few frames, or lone frames that are no majority.
  const auto few = [&](std::int64_t frames, bool lone) {
    return frames * 100 < total || (lone && frames * 2 < total);
  };

  // latest[i]: the latest To among the first i + 1 runs in time order, since
  // runs after a clock stepped back may overlap.
  std::vector<StampTime> latest(n);
  for (std::size_t i = 0; i < n; ++i) latest[i] = i == 0 ? run(i).To : std::max(latest[i - 1], run(i).To);

  // The core: the runs from the one holding the frame a quarter in to the
  // one holding the frame three quarters in, which no outlier can move.
  std::size_t coreFirst = 0;
  std::size_t coreLast = 0;
  {
    const std::int64_t quarter = (total - 1) / 4;
    const std::int64_t threeQuarters = 3 * (total - 1) / 4;
    std::int64_t counted = 0;
    bool firstFound = false;
    for (std::size_t i = 0; i < n; ++i) {
      counted += run(i).Frames;
      if (!firstFound && counted > quarter) {
        coreFirst = i;
        firstFound = true;
      }
      coreLast = i;
      if (counted > threeQuarters) break;
    }
  }

  // The most runs each end could give up: those before cutLeft, and those
  // from cutRight on, never into the core.
  std::size_t cutLeft = 0;
  std::int64_t frames = 0;
  bool lone = true;
  for (std::size_t k = 0; k < coreFirst; ++k) {
    frames += run(k).Frames;
    lone = lone && run(k).Frames == 1;
    if (!few(frames, lone)) break;
    cutLeft = k + 1;
  }
  std::size_t cutRight = n;
  frames = 0;
  lone = true;
  for (std::size_t m = n - 1; m > coreLast; --m) {
    frames += run(m).Frames;
    lone = lone && run(m).Frames == 1;
    if (!few(frames, lone)) break;
    cutRight = m;
  }

  // The first run of the body: the last cut at which the runs before stand
  // far from the rest, the runs from the cut to restLast.
  const auto firstOfBody = [&](std::size_t restLast) {
    StampTime restTo = run(cutLeft).To;
    for (std::size_t i = cutLeft; i <= restLast; ++i) restTo = std::max(restTo, run(i).To);
    for (std::size_t k = cutLeft; k > 0; --k) {
      restTo = std::max(restTo, run(k).To);
      const std::int64_t gap = SecondsBetween(latest[k - 1], run(k).From);
      if (gap > breakSeconds && gap > SecondsBetween(run(k).From, restTo)) return k;
    }
    return std::size_t{0};
  };
  // One past the last run of the body, likewise from the other end, the rest
  // from restFirst to the cut.
  const auto endOfBody = [&](std::size_t restFirst) {
    StampTime restTo = run(restFirst).To;
    for (std::size_t i = restFirst; i < cutRight; ++i) restTo = std::max(restTo, run(i).To);
    for (std::size_t m = cutRight; m < n; ++m) {
      if (m > cutRight) restTo = std::max(restTo, run(m - 1).To);
      const std::int64_t gap = SecondsBetween(latest[m - 1], run(m).From);
      if (gap > breakSeconds && gap > SecondsBetween(run(restFirst).From, restTo)) return m;
    }
    return n;
  };
  // Judged first against the core alone, so that an outlier at one end does
  // not widen the span the other end's is judged by; then again against the
  // body so found, so that a piece near a wide body stays in it.
  std::size_t first = firstOfBody(coreLast);
  std::size_t end = endOfBody(coreFirst);
  const std::size_t firstAgain = firstOfBody(end - 1);
  end = endOfBody(first);
  first = firstAgain;
  if (first >= end) {
    first = 0;
    end = n;
  }

  StampBody body{run(first).From, run(first).To, {}, {}};
  for (std::size_t i = first; i < end; ++i) body.To = std::max(body.To, run(i).To);
  for (std::size_t i = 0; i < first; ++i) body.Before.push_back(order[i]);
  for (std::size_t i = end; i < n; ++i) body.After.push_back(order[i]);
  return body;
}

}  // namespace kesto::recording
