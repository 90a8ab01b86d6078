// Timed waits that end on time, on Windows.
#include "os/wake_ups.h"

#include <windows.h>
#include <timeapi.h>

#include <system_error>

// Windows 10 1803's flag; MinGW's headers may predate it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace kesto::os {

void KeepWakeUpsOnTime() {}

WakeUpTimer::WakeUpTimer()
    : handle_(::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                       TIMER_ALL_ACCESS)) {
  if (handle_ != nullptr) return;
  // Older systems refuse the flag: a plain timer ends on the process's tick,
  // asked down to 1 ms for as long as the process runs (its end gives it
  // back).
  static const bool fineTicks = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  static_cast<void>(fineTicks);
  handle_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  if (handle_ == nullptr) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "cannot make a waitable timer");
  }
}

WakeUpTimer::~WakeUpTimer() { ::CloseHandle(handle_); }

void WakeUpTimer::Start(std::int64_t microseconds) {
  // Relative due times are negative, in units of 100 ns; 0 would mean
  // "absolute, long ago", which also signals at once.
  LARGE_INTEGER due;
  due.QuadPart = microseconds > 0 ? -microseconds * 10 : -1;
  if (!::SetWaitableTimer(handle_, &due, 0, nullptr, nullptr, FALSE)) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "cannot set a waitable timer");
  }
}

void WakeUpTimer::Wait() const { ::WaitForSingleObject(handle_, INFINITE); }

}  // namespace kesto::os
