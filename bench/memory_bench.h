// Memory of the player over a long playback, measured in a fresh process
// that builds the windows as the program's start does.
#pragma once

#include <string>

namespace kesto::bench {

struct MemoryGrowth {
  double StartPeakMiB = 0;  // VmHWM once the recording is open and its first frame painted
  double EndPeakMiB = 0;    // VmHWM after the playback
  double EndResidentMiB = 0;
};

// Runs this program again as "memory FOLDER FRAMES" and reads its report.
MemoryGrowth MeasureMemoryGrowth(const std::string& folder, int frames);

// The child's side: opens the recording in folder, notes its memory, plays
// the last `frames` frames at the fastest speed through the play button and
// notes its memory again; prints the figures. Needs a QApplication.
void ReportMemoryOverPlayback(const std::string& folder, int frames);

}  // namespace kesto::bench
