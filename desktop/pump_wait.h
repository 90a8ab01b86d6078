// Waiting while the window stays alive.
#pragma once

#include <cstdint>

namespace kesto::desktop {

// Waits ms milliseconds while dispatching the application's events. Pending
// events are dispatched first; between events the thread sleeps until the
// next event or the deadline, so a wait costs no processor time. Waits nest:
// a wait started by an event dispatched here runs to its own deadline, and
// this one returns after it once its own deadline has passed. Returns at once
// for 0 or less, and as soon as the application is quitting.
void PumpWait(std::int64_t ms);

}  // namespace kesto::desktop
