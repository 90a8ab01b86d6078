// The running program's own path and the loading of code modules from
// beside it: the module runs as whoever runs the program, so only a file no
// one else could have written is loaded.
#pragma once

#include <string>

#include "os/result.h"

namespace kesto::os {

// The full path of the running program.
Result<std::string> ProgramPath();

// What keeps a file or folder from being trusted with code, or nothing:
// owned by someone but the caller and root, or writable by group or others
// (so by someone else, whoever owns it). what names it in the text
// ("file", "folder").
std::string WhyUntrusted(const std::string& path, const char* what);

// The path with every link and "." or ".." resolved; fails in the system's
// words.
Result<std::string> RealPath(const std::string& path);

// Loads the module at path for the rest of the process (what it makes may
// live until the end); fails with the loader's words.
Result<void*> LoadModule(const std::string& path);

// The entry named name in a loaded module, or null.
void* ModuleEntry(void* module, const char* name);

}  // namespace kesto::os
