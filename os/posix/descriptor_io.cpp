// Calls on a descriptor another owns, on POSIX systems.
#include "os/descriptor_io.h"

#include <unistd.h>

namespace kesto::os {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace kesto::os
