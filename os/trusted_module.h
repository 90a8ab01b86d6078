// A module of the program's own found where the running program really is
// (beside it, as in the build folder, or in the install's lib/kesto-player/
// beside its bin/) and trusted before it is loaded: never by a bare name,
// which the dynamic loader would look up along the library path, and never
// from where another user could have put it, as the module runs as whoever
// uses it. On Windows only beside the program, by its full path, trusted as
// the Qt libraries the system's loader takes from that folder are.
#pragma once

#include <string>

#include "os/result.h"

namespace kesto::os {

// Where the module named fileName ("kesto-tag-video.so") would be loaded
// from: beside the program when it is there, else in the install's folder.
Result<std::string> OwnModulePath(const std::string& fileName, const std::string& what);

// The module's entry named entry, the module loaded from OwnModulePath once
// it, the folder it is named in and the folder it really lies in are
// trusted with code. Fails naming what ("video writer") and why. The module
// stays loaded until the program ends.
struct OwnModuleEntry {
  void* Entry = nullptr;
  std::string Path;  // the module's real path, for messages
};
Result<OwnModuleEntry> LoadOwnModuleEntry(const std::string& fileName, const std::string& what, const char* entry);

}  // namespace kesto::os
