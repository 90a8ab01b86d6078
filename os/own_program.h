// The running program's own path and the loading of code modules from
// beside it: the module runs as whoever runs the program, so only a file no
// one else could have written is loaded.
#pragma once

#include <string>
#include <vector>

#include "os/result.h"

namespace kesto::os {

// The full path of the running program (on Windows with '/' between its
// folders, as every path os/ hands out).
Result<std::string> ProgramPath();

// The program's arguments after its own name, in UTF-8: argv on POSIX; on
// Windows the system's wide command line, as argv holds them in the ANSI
// code page, where a name beyond it would be lost.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// The running process's id, for names no other running program takes.
long ProcessId();

// What keeps a file or folder from being trusted with code, or nothing:
// owned by someone but the caller and root, or writable by group or others
// (so by someone else, whoever owns it). what names it in the text
// ("file", "folder"). On Windows: owned by someone but the caller, the
// administrators, the system and the installer service, or open to writing
// (or to changing its access rules) by any other account or group, or by
// no rules at all.
std::string WhyUntrusted(const std::string& path, const char* what);

// Whether a module beside the program is as trusted as the program itself,
// its access rules unchecked: on Windows, where the loader takes the
// program's own libraries from that folder unchecked anyway and a folder
// outside the user's profile (C:\, D:\, a FAT stick) is open to others by
// default; not on POSIX, where the folder's owner and mode are the rule.
bool ProgramFolderTrustedAsIs();

// The path with every link and "." or ".." resolved; fails in the system's
// words. On Windows the final path of the file the system opens (links and
// junctions followed), with '/' between its folders.
Result<std::string> RealPath(const std::string& path);

// Loads the module at path for the rest of the process (what it makes may
// live until the end); fails with the loader's words. On Windows path must
// be a full path, and the libraries the module needs are looked for beside
// it and in the system's own folders only, never in the current folder or
// along PATH.
Result<void*> LoadModule(const std::string& path);

// The entry named name in a loaded module, or null.
void* ModuleEntry(void* module, const char* name);

}  // namespace kesto::os
