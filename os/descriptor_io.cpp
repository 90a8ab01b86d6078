/*
 * Asks isatty about standard error; a failed query means no terminal.
 */
#include "os/descriptor_io.h"

#include <unistd.h>

namespace kesto::os {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace kesto::os
