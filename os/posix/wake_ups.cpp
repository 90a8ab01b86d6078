// Timed waits that end on time, on POSIX systems.
#include "os/wake_ups.h"

#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace kesto::os {

void KeepWakeUpsOnTime() {
#if defined(__linux__)
  thread_local const bool asked = ::prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
  static_cast<void>(asked);
#endif
}

}  // namespace kesto::os
