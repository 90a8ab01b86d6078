// The processors this program may run on, on Windows.
#include "os/processors.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace kesto::os {

int UsableProcessors() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  // The mask covers the process's group of at most 64 processors; a
  // process spread over groups is told the machine's total.
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    return std::popcount(static_cast<unsigned long long>(process));
  }
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace kesto::os
