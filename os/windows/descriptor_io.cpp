// Calls on the standard streams, on Windows.
#include "os/descriptor_io.h"

#include <windows.h>

namespace kesto::os {

// The C runtime calls the NUL device a terminal too: only a console counts.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

Utf8Console::Utf8Console() {
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) former_ = current;
}

Utf8Console::~Utf8Console() {
  if (former_ != 0) ::SetConsoleOutputCP(former_);
}

}  // namespace kesto::os
