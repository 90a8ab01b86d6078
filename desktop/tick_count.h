// The program's millisecond clock.
#pragma once

#include <cstdint>

namespace kesto::desktop {

// Milliseconds on a monotonic clock with an arbitrary origin. 64 bits, so it
// never wraps while the program runs.
std::int64_t TickCountMs();

}  // namespace kesto::desktop
