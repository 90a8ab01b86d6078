// The originals of a copy read on POSIX: O_NOATIME where the system lets
// this user ask for it, and read-ahead for reading through.
#include "os/copy_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kesto::os {

Result<SourceFile> SourceFile::Open(const std::string& path) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO or a device.
  constexpr int Flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW;
  int fd = ::open(path.c_str(), Flags | O_NOATIME);
  // Only the file's owner (or a privileged user) may keep its access time.
  if (fd < 0 && errno == EPERM) fd = ::open(path.c_str(), Flags);
  if (fd < 0) {
    if (errno == ELOOP) return Failure{"a symbolic link, not followed"};
    return Failure{ErrorText(errno)};
  }
  SourceFile source;
  source.file_ = FileHandle(fd);
  source.path_ = path;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failure{ErrorText(errno)};
  if (!S_ISREG(st.st_mode)) return Failure{"not a regular file"};
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Failure{ErrorText(errno)};
  (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  return source;
}

Result<std::size_t> SourceFile::ReadFromSystem(void* buffer, std::size_t size, std::uint64_t offset) const {
  ssize_t n;
  do {
    n = ::pread(file_.Descriptor(), buffer, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return Failure{ErrorText(errno)};
  return static_cast<std::size_t>(n);
}

Status FlushToDevice(const FileHandle& file) {
  if (::fsync(file.Descriptor()) != 0) return Failure{"cannot write: " + ErrorText(errno)};
  // Clean pages now: dropped, so that the copy read back comes from the
  // disk rather than from what was just handed to the system.
  (void)file.DropCached();
  return {};
}

}  // namespace kesto::os
