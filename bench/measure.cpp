/*
 * Reads the clocks and memory figures that Linux keeps for the process, and reduces repeated
 * timings to a median. The clocks have arbitrary starting points, so only the difference of two
 * reads of the same one means anything.
 */
#include "bench/measure.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <stdexcept>

#include "os/own_program.h"

namespace kesto::bench {
namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double CpuClock(clockid_t clock) {
  timespec t{};
  ::clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

double ThreadCpuSeconds() { return CpuClock(CLOCK_THREAD_CPUTIME_ID); }

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) throw std::invalid_argument("median of nothing");
  // Sorting changes only the by-value copy. For 4, 1, 3, 2 the sorted middle pair is 2 and 3,
  // giving 2.5.
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

MemoryStatus ReadMemoryStatus() {
  MemoryStatus status;
  std::ifstream in("/proc/self/status");
  std::string key;
  double kib = 0;
  std::string unit;
  // Lines look like "VmHWM:     51234 kB"; other lines are skipped whole.
  while (in >> key) {
    // The kernel's kB are units of 1024 bytes, so 51234 kB becomes about 50.03 MiB. If the file
    // cannot be opened, the loop never runs and both figures stay 0.
    if (key == "VmHWM:" || key == "VmRSS:") {
      in >> kib >> unit;
      (key == "VmHWM:" ? status.PeakMiB : status.ResidentMiB) = kib / 1024.0;
    } else {
      // Dropping the rest of the line makes the next read start at a key again.
      std::string rest;
      std::getline(in, rest);
    }
  }
  return status;
}

std::string SelfPath() {
  const auto path = os::ProgramPath();
  if (!path.Ok()) throw std::runtime_error("cannot find this program's own path");
  return *path;
}

}  // namespace kesto::bench
