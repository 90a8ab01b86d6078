// What the system says of a mounted volume, on POSIX systems.
#include "os/volumes.h"

namespace kesto::os {

bool IsRemovableVolume(const std::string& root) {
  // Desktops mount cards and sticks below these folders.
  for (const char* folder : {"/media/", "/run/media/", "/mnt/"}) {
    if (root.rfind(folder, 0) == 0) return true;
  }
  return false;
}

}  // namespace kesto::os
