// What the system says of a mounted volume, on Windows.
#include "os/volumes.h"

#include <windows.h>

#include "os/windows/win32.h"

namespace kesto::os {

bool IsRemovableVolume(const std::string& root) {
  std::wstring wide = windows::Wide(root);
  if (wide.empty()) return false;
  // The call wants the root with a trailing backslash: "e:\".
  for (wchar_t& c : wide) {
    if (c == L'/') c = L'\\';
  }
  if (wide.back() != L'\\') wide += L'\\';
  return ::GetDriveTypeW(wide.c_str()) == DRIVE_REMOVABLE;
}

}  // namespace kesto::os
