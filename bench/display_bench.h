// Frame display: ShowFrame through the real main window against libjpeg
// decoding the same pictures from memory.
#pragma once

#include <cstdint>
#include <vector>

#include "bench/bench_recordings.h"
#include "bench/bench_window.h"

namespace kesto::bench {

// Frames first, first + 1, ... as playback shows them.
std::vector<std::int32_t> PlaybackOrder(std::int32_t first, int count);
// Frames drawn at random from the recording, never the same twice in a row
// (ShowFrame would skip the repeat). The same seed gives the same frames.
std::vector<std::int32_t> RandomOrder(std::int32_t totalFrames, int count, unsigned seed);

// Seconds per frame, each the median over the repetitions: processor time
// of ShowFrame and of the reference, and the wall-clock time ShowFrame took
// (which adds what it spends waiting, on the disk above all).
struct DisplayCost {
  double Ours = 0;
  double Reference = 0;
  double OursWall = 0;
};

// window must have ring open. Each repetition shows every frame in order
// through ShowFrame, letting the window paint between frames (not timed),
// and decodes the same pictures with the reference decoder, the two taking
// turns. Throws when a frame does not show or decode.
DisplayCost MeasureDisplay(BenchWindow& window, const Ring& ring, const std::vector<std::int32_t>& frames,
                           int repetitions);

}  // namespace kesto::bench
