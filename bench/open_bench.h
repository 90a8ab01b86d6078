// Opening a recording set: four sparse 4 GiB data files against four of
// 1 MiB, so the cost of an open is seen not to grow with the files.
#pragma once

#include <string>

namespace kesto::bench {

// Processor seconds per RecordingSet::Open, medians over repetitions.
struct OpenCost {
  double Large = 0;  // four sparse 4 GiB files
  double Small = 0;  // four 1 MiB files
};

// Writes both sets under root (the large files are cut to size with
// ftruncate and hold no data) and times opening each.
OpenCost MeasureOpen(const std::string& root, int repetitions);

}  // namespace kesto::bench
