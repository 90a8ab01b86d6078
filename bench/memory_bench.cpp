/*
 * Measures memory growth with two processes: the parent starts its own program in "memory" mode,
 * and the child plays a recording and prints three numbers. The child must print them in the order
 * the parent reads them, and nothing else before them on the captured output.
 */
#include "bench/memory_bench.h"

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "bench/bench_window.h"
#include "bench/measure.h"
#include "tests/support/child_process.h"

namespace kesto::bench {

MemoryGrowth MeasureMemoryGrowth(const std::string& folder, int frames) {
  const testing::ChildResult run =
      testing::RunCapturingOutput({SelfPath(), "memory", folder, std::to_string(frames)});
  MemoryGrowth growth;
  std::istringstream report(run.Output);
  // A zero exit status in the message means the child finished but its report could not be read.
  if (run.ExitCode != 0 || !(report >> growth.StartPeakMiB >> growth.EndPeakMiB >> growth.EndResidentMiB)) {
    throw std::runtime_error("the memory run failed (exit status " + std::to_string(run.ExitCode) + ")");
  }
  return growth;
}

void ReportMemoryOverPlayback(const std::string& folder, int frames) {
  BenchWindow window;
  window.Open(folder);
  const MemoryStatus start = ReadMemoryStatus();

  player::Player& player = window.Player();
  // Of 1000 frames, playing 100 starts at 899 and ends on 999, the last index.
  const int first = player.Recording().TotalFrames() - 1 - frames;
  if (first < 0) throw std::runtime_error("the recording is too short");
  window.SetSpeedStep(0);
  window.JumpTo(first);
  window.Main().BitBtn2->click();
  if (player.Context().CurrentFrame - first != frames) throw std::runtime_error("playback stopped early");

  const MemoryStatus end = ReadMemoryStatus();
  std::cout << start.PeakMiB << ' ' << end.PeakMiB << ' ' << end.ResidentMiB << '\n';
}

}  // namespace kesto::bench
