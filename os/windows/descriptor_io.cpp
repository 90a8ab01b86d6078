// Calls on a descriptor another owns, on Windows: the C runtime's
// descriptor calls, and positioned reads through the handle beneath.
#include "os/descriptor_io.h"

#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace kesto::os {

int WriteAllAt(int fd, const void* bytes, std::size_t size) {
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  std::size_t done = 0;
  while (done < size) {
    const int n = ::_write(fd, from + done, static_cast<unsigned>(std::min<std::size_t>(size - done, 1U << 30)));
    if (n < 0) return -errno;
    if (n == 0) return -ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

std::int64_t MoveTo(int fd, std::int64_t offset, int whence) {
  const std::int64_t at = ::_lseeki64(fd, offset, whence);
  return at < 0 ? -errno : at;
}

std::int64_t LengthOf(int fd) {
  const std::int64_t length = ::_filelengthi64(fd);
  return length < 0 ? -errno : length;
}

// The C runtime calls the NUL device a terminal too: only a console counts.
bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

std::int64_t ReadSomeAt(int fd, void* bytes, std::size_t size, std::int64_t offset) {
  const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  if (file == INVALID_HANDLE_VALUE) return -EBADF;
  // A read at an offset moves the position of a handle opened for waiting
  // calls: put it back, as pread leaves it.
  LARGE_INTEGER position{};
  if (!::SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) return -EIO;
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD n = 0;
  const bool read = ::ReadFile(file, bytes, static_cast<DWORD>(std::min<std::size_t>(size, 1U << 30)), &n, &at) != 0;
  const DWORD error = ::GetLastError();
  ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
  if (!read) return error == ERROR_HANDLE_EOF ? 0 : -EIO;
  return static_cast<std::int64_t>(n);
}

}  // namespace kesto::os
