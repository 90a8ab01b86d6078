#include "bench/card_window_bench.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

#include "bench/bench_window.h"
#include "bench/full_card.h"
#include "bench/measure.h"
#include "desktop/pump_wait.h"
#include "recording/frame_reader.h"
#include "recording/recording_set.h"
#include "recording/stamp_time.h"

namespace kesto::bench {
namespace {

constexpr int Asks = 20;
constexpr double StageLimitSeconds = 600;

// Ticks every millisecond while the window's thread is free, and keeps the
// longest gap between two ticks for the stage named when it ended: a gap is
// a stretch in which the event loop did not turn.
class LoopWatch {
 public:
  LoopWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    last_ = start_ = WallSeconds();
    timer_.start();
  }

  void SetStage(const std::string& stage) {
    Tick();
    stage_ = stage;
  }
  // Runs the event loop until done() holds, checked at every tick.
  void RunUntil(const std::function<bool()>& done) {
    const double start = WallSeconds();
    bool late = false;
    QEventLoop loop;
    // Nothing is thrown through the event loop: the stage ends, then fails.
    until_ = [&] {
      late = WallSeconds() - start > StageLimitSeconds;
      if (late || done()) loop.quit();
    };
    if (!done()) loop.exec();
    until_ = nullptr;
    Tick();
    if (late) throw std::runtime_error(stage_ + ": did not end");
  }
  const std::map<std::string, double>& Longest() const { return longest_; }
  const std::map<std::string, double>& EndedAt() const { return endedAt_; }

 private:
  void Tick() {
    const double now = WallSeconds();
    double& longest = longest_[stage_];
    if (now - last_ > longest) {
      longest = now - last_;
      // When it ended, from the watch's start: where to look for it.
      endedAt_[stage_] = now - start_;
    }
    last_ = now;
    if (until_) until_();
  }

  QTimer timer_;
  double start_ = 0;
  double last_ = 0;
  std::string stage_ = "window";
  std::map<std::string, double> longest_;
  std::map<std::string, double> endedAt_;
  std::function<void()> until_;
};

void Print(const std::string& name, double seconds) { std::cout << name << ' ' << seconds * 1e3 << '\n'; }

// Asks for the time of frame in the card's stamps; returns how long the ask
// took and the frame the window went to.
std::pair<double, std::int32_t> GoToTimeOf(BenchWindow& window, std::int64_t frame) {
  const auto moment = recording::ParseTimeText(CardTimeText(CardSecondOfFrame(frame)));
  if (!moment) throw std::runtime_error("the card's time does not read");
  const double start = WallSeconds();
  window.Player().GoToGivenTime(*moment);
  return {WallSeconds() - start, window.Player().Context().CurrentFrame};
}

// Checks, after the timing, that each frame gone to is the first stamped at
// or after the time asked.
void CheckFramesGoneTo(const std::string& folder, const std::vector<std::pair<std::int64_t, std::int32_t>>& asked) {
  recording::ReadableRecording recording;
  if (recording.Open(folder) == recording::OpenUnknown) throw std::runtime_error(folder + ": does not open");
  for (const auto& [frame, shown] : asked) {
    const auto moment = recording::ParseTimeText(CardTimeText(CardSecondOfFrame(frame)));
    const auto at = recording.Reader().ReadHeader(shown).When;
    const bool laterBefore = shown > 0 && recording.Reader().ReadHeader(shown - 1).When.value_or(*moment - std::chrono::seconds(1)) >= *moment;
    if (!at || *at < *moment || laterBefore) {
      throw std::runtime_error("going to " + CardTimeText(CardSecondOfFrame(frame)) + " showed frame " +
                               std::to_string(shown) + ", not the first of that time");
    }
  }
}

}  // namespace

void ReportCardInWindow(const std::string& folder) {
  BenchWindow window;
  desktop::PumpWait(50);
  LoopWatch watch;

  watch.SetStage("open");
  const double start = WallSeconds();
  window.Player().OpenPath(folder + recording::IndexFileName);
  const double opened = WallSeconds() - start;
  if (window.Player().Context().State != player::StateLoaded) throw std::runtime_error(folder + ": does not open");
  QCoreApplication::processEvents();
  const double firstFrame = WallSeconds() - start;

  watch.SetStage("go_to_time_during_pass");
  const std::int64_t frames = window.Player().TotalFrames();
  const bool duringPass = window.Main().ReadingStamps();
  std::vector<std::pair<std::int64_t, std::int32_t>> asked;
  const auto [goDuringPass, shownDuringPass] = GoToTimeOf(window, frames / 4 * 3 + 5);
  asked.emplace_back(frames / 4 * 3 + 5, shownDuringPass);
  QCoreApplication::processEvents();

  watch.SetStage("stamp_pass");
  watch.RunUntil([&] { return !window.Main().ReadingStamps() && window.Player().HasStampIndex(); });
  const double timeline = WallSeconds() - start;
  watch.SetStage("activity_scan");
  watch.RunUntil([&] { return !window.Main().ScanningActivity() && window.Player().Activity() != nullptr; });
  const double activity = WallSeconds() - start;

  double slowestAsk = 0;
  for (int i = 0; i < Asks; ++i) {
    watch.SetStage("go_to_time");
    const auto [took, shown] = GoToTimeOf(window, frames / Asks * i + 7);
    slowestAsk = std::max(slowestAsk, took);
    asked.emplace_back(frames / Asks * i + 7, shown);
    watch.SetStage("between");
    desktop::PumpWait(20);
  }
  watch.SetStage("end");
  CheckFramesGoneTo(folder, asked);

  Print("open", opened);
  Print("first_frame", firstFrame);
  Print("timeline_complete", timeline);
  Print("activity_done", activity);
  std::cout << "go_to_time_during_pass_asked_before_index " << (duringPass ? 1 : 0) << '\n';
  Print("go_to_time_during_pass", goDuringPass);
  Print("go_to_time_slowest", slowestAsk);
  for (const auto& [stage, longest] : watch.Longest()) Print("stall_" + stage, longest);
  for (const auto& [stage, at] : watch.EndedAt()) Print("stall_ended_at_" + stage, at);
  std::cout << "vmhwm_kb " << ReadMemoryStatus().PeakMiB * 1024 << '\n';
}

}  // namespace kesto::bench
