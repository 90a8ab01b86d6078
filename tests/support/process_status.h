// Reads this process's own figures from /proc, for tests that measure the
// memory a piece of work costs, and the processor time it has used; on
// Windows from the process's counters.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace kesto::testing {

// A "Vm...:   1234 kB" field of /proc/self/status, in kB; -1 when missing.
// On Windows the peak working set stands for VmHWM and the peak commit for
// VmPeak; the others are missing.
inline long StatusKb(const std::string& field) {
#ifdef _WIN32
  PROCESS_MEMORY_COUNTERS memory{};
  if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory)) return -1;
  if (field == "VmHWM") return static_cast<long>(memory.PeakWorkingSetSize / 1024);
  if (field == "VmPeak") return static_cast<long>(memory.PeakPagefileUsage / 1024);
  return -1;
#else
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      std::istringstream value(line.substr(field.size() + 1));
      long kb = -1;
      value >> kb;
      return kb;
    }
  }
  return -1;
#endif
}

// The processor time, user and system, this process has used so far, in ms.
inline std::int64_t ProcessCpuMs() {
#ifdef _WIN32
  FILETIME created{}, ended{}, system{}, user{};
  if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &system, &user)) return -1;
  // Both in units of 100 ns.
  const auto ticks = [](const FILETIME& t) {
    return (std::int64_t{t.dwHighDateTime} << 32) | std::int64_t{t.dwLowDateTime};
  };
  return (ticks(user) + ticks(system)) / 10000;
#else
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto ms = [](const timeval& t) { return std::int64_t{t.tv_sec} * 1000 + t.tv_usec / 1000; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
#endif
}

}  // namespace kesto::testing
