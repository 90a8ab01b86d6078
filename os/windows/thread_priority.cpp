// A thread that gives way, on Windows.
#include "os/thread_priority.h"

#include <windows.h>

namespace kesto::os {

void RunThisThreadInBackground() { ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_IDLE); }

}  // namespace kesto::os
