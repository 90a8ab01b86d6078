// Makes an existing folder a volume of a few kilobytes for as long as the
// object lives, so that writing there runs out of room: a small tmpfs
// mounted on it, which root alone may do. On Windows, which mounts no
// volume on a folder for a test, it is never active.
#pragma once

#ifdef _WIN32
#include <string>

namespace kesto::testing {

class SmallVolume {
 public:
  SmallVolume(const std::string&, int) {}
  bool Active() const { return false; }
  static const char* WhyNot() { return "Windows mounts no small volume on a folder for a test"; }
};

}  // namespace kesto::testing
#else
#include <sys/mount.h>
#include <unistd.h>

#include <string>

namespace kesto::testing {

class SmallVolume {
 public:
  SmallVolume(std::string folder, int kilobytes) : folder_(std::move(folder)) {
    const std::string options = "size=" + std::to_string(kilobytes) + "k";
    active_ = ::geteuid() == 0 && ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallVolume() {
    if (active_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallVolume(const SmallVolume&) = delete;
  SmallVolume& operator=(const SmallVolume&) = delete;

  bool Active() const { return active_; }
  static const char* WhyNot() { return "mounting a small volume takes root, and a system that lets root mount one"; }

 private:
  std::string folder_;
  bool active_ = false;
};

}  // namespace kesto::testing
#endif
