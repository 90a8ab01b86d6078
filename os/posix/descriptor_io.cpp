// Calls on the standard streams, on POSIX systems.
#include "os/descriptor_io.h"

#include <unistd.h>

namespace kesto::os {

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

// A terminal takes the bytes as the locale says; UTF-8 is the rule here.
Utf8Console::Utf8Console() = default;
Utf8Console::~Utf8Console() = default;

}  // namespace kesto::os
