// Calls on a descriptor another owns, on Windows.
#include "os/descriptor_io.h"

#include <windows.h>

namespace kesto::os {

// The C runtime calls the NUL device a terminal too: only a console counts.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace kesto::os
