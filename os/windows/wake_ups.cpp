// Timed waits that end on time, on Windows.
#include "os/wake_ups.h"

#include <windows.h>
#include <timeapi.h>

namespace kesto::os {

void KeepWakeUpsOnTime() {
  // For the whole process, until it ends, which gives it back.
  static const bool asked = ::timeBeginPeriod(1) == TIMERR_NOERROR;
  static_cast<void>(asked);
}

}  // namespace kesto::os
