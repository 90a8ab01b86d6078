/*
 * Times playback by pressing the window's real play button, whose click returns only when playback
 * has ended, so clocks read around it span the whole run. The fastest playback can also be
 * measured with a scanning thread competing for the processors. The processor time is that of the
 * whole process, so in that case it includes the scans.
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

FastestPlayback MeasureFastestPlayback(BenchWindow& window, int frames) {
  player::Player& player = window.Player();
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
  // The starting pause is taken from the wall time only: were it 500 ms, 500 frames in 5.5 s would
  // give 100 per second.
  return {shown / (elapsed - player::PlaybackStartPauseMs / 1000.0), cpu / shown};
}

FastestPlayback MeasureFastestPlaybackWhileScanning(BenchWindow& window, int frames, const std::string& folder) {
  // One flag serves twice: it ends the scanner's loop and is the cancel flag handed to the scan in
  // progress.
  std::atomic<bool> stop{false};
  std::atomic<int> scans{0};
  std::jthread scanner([&] {
    jobs::JobControl control;
    control.Cancel = &stop;
    jobs::ActivityRequest request;
    request.Background = true;
    // With 8 processors the scan gets 6 threads; with one or two it still gets 1.
    request.Threads = std::max(1, os::UsableProcessors() - 2);
    while (!stop) {
      recording::ReadableRecording recording;
      if (recording.Open(folder) == recording::OpenUnknown) return;
      if (jobs::ScanActivity(recording, request, control).Ok()) ++scans;
    }
  });
  const FastestPlayback playback = MeasureFastestPlayback(window, frames);
  stop = true;
  scanner.join();
  // Only scans that ended well are counted. Without one, nothing would show that the playback had
  // competition, as when the folder did not open and the scanner returned at once.
  if (scans == 0) throw std::runtime_error("no activity scan ran beside the playback");
  return playback;
}

IdlePlayback MeasureDefaultSpeedPlayback(BenchWindow& window, double seconds) {
  player::Player& player = window.Player();
  window.SetSpeedStep(5);
  window.JumpTo(0);

  QPushButton* play = window.Main().BitBtn2;
  // The second press arrives as an event while the loop waits, as a click would.
  QTimer::singleShot(static_cast<int>(seconds * 1000), play, [play] { play->click(); });
  const double wallStart = WallSeconds();
  const double cpuStart = ProcessCpuSeconds();
  play->click();
  const double cpu = ProcessCpuSeconds() - cpuStart;
  const double wall = WallSeconds() - wallStart;
  // Playback started at frame 0, so the current frame's index is the number of frames advanced.
  return {cpu / wall, player.Context().CurrentFrame};
}

}  // namespace kesto::bench
