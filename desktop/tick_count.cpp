/*
 * Reads the steady clock, which setting the system's time does not move, and cuts the count down
 * to whole milliseconds or microseconds.
 */
#include "desktop/tick_count.h"

#include <chrono>

namespace kesto::desktop {

std::int64_t TickCountMs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

std::int64_t TickCountUs() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace kesto::desktop
