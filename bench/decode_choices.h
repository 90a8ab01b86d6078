// The ways libjpeg can decode a frame that the picture area shows smaller:
// each decode followed by the exact area average, timed and compared with
// the exact floating-point decode averaged the same way.
#pragma once

#include <string>
#include <vector>

#include "bench/bench_recordings.h"

namespace kesto::bench {

struct DecodeChoice {
  std::string Name;
  double Seconds = 0;          // decode and average, processor time per picture (median)
  double ExactSeconds = 0;     // the exact decode and average, measured in turn with it
  double WorstPsnr = 0;        // of the averaged pictures against the exact ones, in dB
};

// Every choice on the same pictures, shrunk to width x height.
std::vector<DecodeChoice> MeasureDecodeChoices(const std::vector<JpegBytes>& pictures, int width, int height,
                                               int repetitions);

}  // namespace kesto::bench
