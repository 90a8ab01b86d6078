// The program's millisecond clock.
#pragma once

#include <cstdint>

namespace kesto::desktop {

// Milliseconds on a monotonic clock with an arbitrary origin. 64 bits, so it
// never wraps while the program runs.
std::int64_t TickCountMs();
// The same clock in microseconds.
std::int64_t TickCountUs();

}  // namespace kesto::desktop
