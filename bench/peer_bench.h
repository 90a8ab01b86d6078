// The peer: ffmpeg on one thread, decoding the same pictures as a stream of
// concatenated JPEG files, optionally filtering them, and throwing the
// frames away.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_recordings.h"
#include "tests/support/child_process.h"

namespace kesto::bench {

// The filters that make ffmpeg do the frame display's whole job: scale to
// width x height by area averaging and convert to 32-bit pixels.
std::vector<std::string> PeerDisplayFilters(int width, int height);

// Processor seconds per picture (user and system) of
// "ffmpeg -threads 1 -f mjpeg -i FRAMES [-vf FILTERS] -f null -", median
// over repetitions; no filters is the decode alone.
// The start-up of ffmpeg is taken out: a run on the first picture alone is
// timed too and its cost subtracted. Throws when ffmpeg does not run or does
// not decode every picture.
double MeasurePeer(const std::string& root, const std::vector<JpegBytes>& pictures,
                   const std::vector<std::string>& filters, int repetitions);

// The same, with the wall-clock time per picture beside the processor
// time, each the median of its own repetitions.
struct PeerTimes {
  double CpuSeconds = 0;
  double WallSeconds = 0;
};
PeerTimes MeasurePeerTimes(const std::string& root, const std::vector<JpegBytes>& pictures,
                           const std::vector<std::string>& filters, int repetitions);

// ffmpeg decoding the input given by inputArguments (its options and "-i
// FILE"), filtered when filters are given, the frames thrown away, on
// `threads` threads (0: as many as ffmpeg chooses). Throws when it does not
// run or does not decode expectedFrames.
testing::ChildResult RunPeerDecode(const std::vector<std::string>& inputArguments,
                                   const std::vector<std::string>& filters, long expectedFrames, int threads);

}  // namespace kesto::bench
