// The running program and its modules on POSIX systems: /proc/self/exe,
// owners and modes, dlopen.
#include "os/own_program.h"

#include <dlfcn.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "os/file.h"

namespace kesto::os {

Result<std::string> ProgramPath() {
  char path[PATH_MAX];
  // readlink adds no terminating null, so the string below is built from the length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) return Failure{"cannot tell where the program is"};
  // A link that fills the buffer may have been cut short.
  if (static_cast<std::size_t>(length) >= sizeof path) return Failure{"the program's path is too long to read"};
  return std::string(path, static_cast<std::size_t>(length));
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // With argc 0 there is no program name to skip, and both ends of the range are argv, giving an
  // empty list.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

long ProcessId() { return static_cast<long>(::getpid()); }

std::string WhyUntrusted(const std::string& path, const char* what) {
  struct stat info {};
  // stat follows links, so the owner and mode judged are the target's. A failed check returns a
  // reason too, never the empty string that means trusted.
  if (::stat(path.c_str(), &info) != 0) return std::string("cannot check its ") + what + ": " + ErrorText(errno);
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return std::string("its ") + what + " " + path + " belongs to user " + std::to_string(info.st_uid) +
           ", neither you nor root";
  }
  // Mode 0775 has the group's write bit, 0020, and is refused even when root owns the file; 0755
  // passes.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("its ") + what + " " + path + " is writable by others than its owner (mode " + mode + ")";
  }
  return {};
}

bool ProgramFolderTrustedAsIs() { return false; }

Result<std::string> RealPath(const std::string& path) {
  // Given a null buffer, realpath allocates the result with malloc, so it is copied and then freed
  // here.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return Failure{ErrorText(errno)};
  std::string real(resolved);
  std::free(resolved);
  return real;
}

Result<void*> LoadModule(const std::string& path) {
  // RTLD_NOW makes an unresolved function fail here, not at its first call; RTLD_LOCAL keeps the
  // module's symbols from resolving those of modules loaded later.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    // dlerror clears its message once read, so it is called once and kept.
    const char* why = ::dlerror();
    return Failure{why ? why : "unknown error"};
  }
  return module;
}

void* ModuleEntry(void* module, const char* name) { return ::dlsym(module, name); }

}  // namespace kesto::os
