// A thread that gives way, on POSIX systems.
#include "os/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace kesto::os {

void RunThisThreadInBackground() {
#if defined(__linux__)
  // Linux keeps the nice value per thread: this one's alone.
  ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
#endif
  // Elsewhere the nice value is the whole process's: left as it is.
}

}  // namespace kesto::os
