// Clocks, medians and process facts the benchmarks are built from.
#pragma once

#include <string>
#include <vector>

namespace kesto::bench {

// Processor time of the calling thread (user and system), in seconds. The
// machine is shared, so costs are measured in the processor time the work
// itself takes, which other programs running at once do not inflate.
double ThreadCpuSeconds();
// Processor time of the whole process, all threads, user and system.
double ProcessCpuSeconds();
// A monotonic wall clock, in seconds.
double WallSeconds();

double Median(std::vector<double> values);

// Resident memory of this process from /proc/self/status, in MiB.
struct MemoryStatus {
  double PeakMiB = 0;      // VmHWM: the most it has ever held
  double ResidentMiB = 0;  // VmRSS: what it holds now
};
MemoryStatus ReadMemoryStatus();

// The path of this program, for running one benchmark in a fresh process.
std::string SelfPath();

}  // namespace kesto::bench
