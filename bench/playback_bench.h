// Playback through the real play button of the main window.
#pragma once

#include <cstdint>
#include <string>

#include "bench/bench_window.h"

namespace kesto::bench {

// Fastest playback (SpeedStep 0) of the last `frames` frames of the open
// recording: frames shown per wall-clock second, not counting the pause the
// button makes before the first frame, and processor time of the whole
// process per frame (display, painting, waits and all).
struct FastestPlayback {
  double FramesPerSecond = 0;
  double CpuPerFrame = 0;
};
FastestPlayback MeasureFastestPlayback(BenchWindow& window, int frames);

// The same while the activity scan runs over the recording in folder all
// along, again and again, as the window runs it beside its playback: in the
// background, decoding on all processors but two.
FastestPlayback MeasureFastestPlaybackWhileScanning(BenchWindow& window, int frames, const std::string& folder);

// Playback at the window's starting speed for `seconds`, stopped by a
// second press of the button: processor seconds of the whole process per
// wall-clock second, and the frames it showed.
struct IdlePlayback {
  double CpuPerWallSecond = 0;
  int FramesShown = 0;
};
IdlePlayback MeasureDefaultSpeedPlayback(BenchWindow& window, double seconds);

// Playback at the recording's own pace, at rate 2^exponent, from frame 0 of
// the open recording of perSecond frames a second, for `seconds`, stopped
// by a second press of the button: how late the frames came (whole ms, as
// the player counts them: from each frame's due time to its drawing's
// end), the processor seconds of the whole process per wall second, and the
// recording seconds played per wall second.
struct PacedPlayback {
  int MedianLateMs = 0;
  int P99LateMs = 0;
  double CpuPerWallSecond = 0;
  double RecordingPerWallSecond = 0;
  std::int64_t Shown = 0;
  std::int64_t PassedOver = 0;
};
PacedPlayback MeasurePacedPlayback(BenchWindow& window, int exponent, double seconds, int perSecond);

}  // namespace kesto::bench
