// Makes an existing folder refuse new files and changes for as long as the
// object lives. An ordinary user gets mode 0555; root, whom modes do not
// stop, gets a read-only bind mount of the folder onto itself. Whether it
// worked is checked by trying to create a file there. On Windows, where a
// folder's read-only mark does not stop new files and access rules would
// have to be made for the purpose, it is never active.
#pragma once

#ifdef _WIN32
#include <string>

namespace kesto::testing {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(const std::string&) {}
  bool Active() const { return false; }
  static const char* WhyNot() { return "Windows has no folder mode that refuses new files"; }
};

}  // namespace kesto::testing
#else
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace kesto::testing {

class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      if (::chmod(folder_.c_str(), 0555) == 0) how_ = How::Mode;
    } else if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      how_ = How::BindMount;
      if (::mount(nullptr, folder_.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) Undo();
    }
    if (how_ != How::None && CanCreateIn()) Undo();
  }
  ~ReadOnlyFolder() { Undo(); }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

  bool Active() const { return how_ != How::None; }
  // Why it is not active, for a skipped test.
  static const char* WhyNot() {
    return ::geteuid() == 0 ? "running as root, whom modes do not stop, and a read-only bind mount is not permitted"
                            : "the folder's mode could not be changed";
  }

 private:
  enum class How { None, Mode, BindMount };

  bool CanCreateIn() const {
    const std::string probe = folder_ + "/.write-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
  }

  void Undo() {
    if (how_ == How::Mode) ::chmod(folder_.c_str(), 0755);
    if (how_ == How::BindMount) ::umount2(folder_.c_str(), MNT_DETACH);
    how_ = How::None;
  }

  std::string folder_;
  How how_ = How::None;
};

}  // namespace kesto::testing
#endif
