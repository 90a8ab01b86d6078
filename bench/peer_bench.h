// The peer: ffmpeg's own JPEG decoder on one thread, decoding the same
// pictures as a stream of concatenated JPEG files and throwing the frames
// away.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_recordings.h"

namespace kesto::bench {

// Processor seconds per picture (user and system) of
// "ffmpeg -threads 1 -f mjpeg -i FRAMES -f null -", median over repetitions.
// The start-up of ffmpeg is taken out: a run on the first picture alone is
// timed too and its cost subtracted. Throws when ffmpeg does not run or does
// not decode every picture.
double MeasurePeerDecode(const std::string& root, const std::vector<JpegBytes>& pictures, int repetitions);

}  // namespace kesto::bench
