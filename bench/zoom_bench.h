// The zoom window showing a frame of its own size, against libjpeg decoding
// the same pictures from memory.
#pragma once

#include <vector>

#include "bench/bench_recordings.h"
#include "bench/bench_window.h"

namespace kesto::bench {

// Seconds per picture, each the median over the repetitions: the zoom
// window's ShowPicture on the picture's file followed by the paint it asks
// for, and the reference decode. Throws when the reference fails.
struct ZoomCost {
  double Ours = 0;
  double Reference = 0;
};
ZoomCost MeasureZoom(BenchWindow& window, const std::string& folder, const std::vector<JpegBytes>& pictures,
                     int repetitions);

}  // namespace kesto::bench
