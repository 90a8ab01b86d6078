/*
 * Measures playback by clicking the main window's play button and reading the clocks around the
 * click. The click returns only when playback has ended, so a timed stop must be queued before it.
 * Each measurement first sets the speed or pace and the starting frame, then derives its figures
 * from the frame the player stopped on. Runs that could not give a valid figure throw in the
 * fastest and paced measurements.
 */
#include "bench/playback_bench.h"

#include <QTimer>
#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "bench/measure.h"
#include "jobs/activity_job.h"
#include "os/processors.h"
#include "recording/recording_set.h"

namespace kesto::bench {
namespace {

// Processor seconds of the whole process and wall seconds of a playback
// stopped by a second press of the button after `seconds`.
struct TimedPlay {
  double Cpu = 0;
  double Wall = 0;
};
TimedPlay PlayFor(BenchWindow& window, double seconds) {
  QPushButton* play = window.Main().BitBtn2;
  // The second press arrives as an event while the loop waits, as a click would.
  QTimer::singleShot(static_cast<int>(seconds * 1000), play, [play] { play->click(); });
  const double wallStart = WallSeconds();
  const double cpuStart = ProcessCpuSeconds();
  play->click();
  return {ProcessCpuSeconds() - cpuStart, WallSeconds() - wallStart};
}

}  // namespace

FastestPlayback MeasureFastestPlayback(BenchWindow& window, int frames) {
  player::Player& player = window.Player();
  // Playback goes on from the frame after this one: with 1000 frames in all and 200 asked for,
  // first is 799 and frames 800 to 999 are shown.
  const int first = player.Recording().TotalFrames() - 1 - frames;
  if (first < 0) throw std::runtime_error("the recording is too short");
  window.SetSpeedStep(0);
  window.JumpTo(first);

  const double start = WallSeconds();
  const double cpuStart = ProcessCpuSeconds();
  window.Main().BitBtn2->click();  // returns when the last frame has been shown
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double elapsed = WallSeconds() - start;
  const int shown = player.Context().CurrentFrame - first;
  if (shown != frames) throw std::runtime_error("playback stopped early");
  // The start pause is taken out of the wall time only; the processor time spent during it stays
  // in the cost per frame.
  return {shown / (elapsed - player::PlaybackStartPauseMs / 1000.0), cpu / shown};
}

FastestPlayback MeasureFastestPlaybackWhileScanning(BenchWindow& window, int frames, const std::string& folder) {
  std::atomic<bool> stop{false};
  std::atomic<int> scans{0};
  std::jthread scanner([&] {
    jobs::JobControl control;
    // The flag that ends the loop is also the job's cancel flag, so a scan under way is asked to
    // stop as well.
    control.Cancel = &stop;
    jobs::ActivityRequest request;
    request.Background = true;
    // Eight usable processors give six threads; three or fewer give one.
    request.Threads = std::max(1, os::UsableProcessors() - 2);
    while (!stop) {
      recording::ReadableRecording recording;
      if (recording.Open(folder) == recording::OpenUnknown) return;
      if (jobs::ScanActivity(recording, request, control).Ok()) ++scans;
    }
  });
  const FastestPlayback playback = MeasureFastestPlayback(window, frames);
  stop = true;
  // Joining first makes the count of scans final before it is checked.
  scanner.join();
  if (scans == 0) throw std::runtime_error("no activity scan ran beside the playback");
  return playback;
}

IdlePlayback MeasureDefaultSpeedPlayback(BenchWindow& window, double seconds) {
  player::Player& player = window.Player();
  window.SetSpeedStep(5);
  // Starting at frame 0 lets the final frame number serve as the count of frames shown.
  window.JumpTo(0);

  const TimedPlay timed = PlayFor(window, seconds);
  return {timed.Cpu / timed.Wall, player.Context().CurrentFrame};
}

PacedPlayback MeasurePacedPlayback(BenchWindow& window, int exponent, double seconds, int perSecond) {
  player::Player& player = window.Player();
  window.JumpTo(0);
  window.Main().RecordingPaceItem->setChecked(true);
  player.PaceNormal();
  for (int n = 0; n < exponent; ++n) player.PaceFaster();
  // Catches an exponent the player did not reach, which would put the figures under the wrong
  // rate.
  if (player.Rate().Exponent() != exponent) throw std::runtime_error("the rate did not go there");

  const auto [cpu, wall] = PlayFor(window, seconds);
  window.Main().RecordingPaceItem->setChecked(false);
  player.PaceNormal();

  const player::PaceReport& report = player.LastPaceReport();
  if (report.Shown < 2) throw std::runtime_error("playback at the recording's pace showed nothing");
  const std::int32_t last = player.Context().CurrentFrame;
  // Stopping on the last frame could mean the recording ran out before the second press, and the
  // wall time would then not match the frames played.
  if (last >= player.Recording().TotalFrames() - 1) throw std::runtime_error("the paced recording is too short");
  // Frame 1 is due as the start pause ends, frame n (n - 1) / perSecond
  // recording seconds after it.
  const double played = (last - 1) / static_cast<double>(perSecond);
  // At 25 frames a second, stopping on frame 251 means 10 recording seconds; over 5 wall seconds
  // after the pause, that is a rate of 2.
  return {report.LatenessQuantileMs(0.5), report.LatenessQuantileMs(0.99), cpu / wall,
          played / (wall - player::PlaybackStartPauseMs / 1000.0), report.Shown, report.PassedOver};
}

}  // namespace kesto::bench
