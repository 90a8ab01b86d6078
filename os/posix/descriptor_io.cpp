// Calls on a descriptor another owns, on POSIX systems.
#include "os/descriptor_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kesto::os {

int WriteAllAt(int fd, const void* bytes, std::size_t size) {
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, from + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) return -ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::int64_t MoveTo(int fd, std::int64_t offset, int whence) {
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence);
  return at < 0 ? -errno : static_cast<std::int64_t>(at);
}

std::int64_t LengthOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -errno;
  return static_cast<std::int64_t>(st.st_size);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::int64_t ReadSomeAt(int fd, void* bytes, std::size_t size, std::int64_t offset) {
  ssize_t n;
  do {
    n = ::pread(fd, bytes, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -errno : static_cast<std::int64_t>(n);
}

}  // namespace kesto::os
