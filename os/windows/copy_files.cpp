// The originals of a copy read on Windows: sequential reading, and the
// handle's last-access time held where the volume lets the handle change
// its times (a write-protected card does not: then it is opened for reading
// alone, and the card keeps its times anyway).
#include "os/copy_files.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "os/windows/win32.h"

namespace kesto::os {
namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr std::size_t LargestCall = 1U << 30;

HANDLE OpenForReading(const std::wstring& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, ShareAll, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

Result<SourceFile> SourceFile::Open(const std::string& path) {
  const std::wstring wide = windows::SystemPath(path);
  HANDLE file = OpenForReading(wide, GENERIC_READ | FILE_WRITE_ATTRIBUTES);
  bool holdTimes = file != INVALID_HANDLE_VALUE;
  if (file == INVALID_HANDLE_VALUE) file = OpenForReading(wide, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return Failure{windows::LastErrorText()};
  BY_HANDLE_FILE_INFORMATION info{};
  const bool regular = ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (!regular) {
    const bool link = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    ::CloseHandle(file);
    return Failure{link ? "a link or reparse point, not followed" : "not a regular file"};
  }
  if (holdTimes) {
    // All ones: the system changes the last-access time no more through
    // this handle.
    FILETIME keep{0xFFFFFFFF, 0xFFFFFFFF};
    (void)::SetFileTime(file, nullptr, &keep, nullptr);
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(file);
    return Failure{windows::MessageFor(ERROR_TOO_MANY_OPEN_FILES)};
  }
  SourceFile source;
  source.file_ = FileHandle(fd);
  source.path_ = path;
  return source;
}

Result<std::size_t> SourceFile::ReadFromSystem(void* buffer, std::size_t size, std::uint64_t offset) const {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD n = 0;
  const HANDLE file = reinterpret_cast<HANDLE>(::_get_osfhandle(file_.Descriptor()));
  if (!::ReadFile(file, buffer, static_cast<DWORD>(std::min(size, LargestCall)), &n, &at)) {
    if (::GetLastError() == ERROR_HANDLE_EOF) return std::size_t{0};
    return Failure{windows::LastErrorText()};
  }
  return static_cast<std::size_t>(n);
}

Status FlushToDevice(const FileHandle& file) {
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(file.Descriptor()));
  if (!::FlushFileBuffers(handle)) return Failure{"cannot write: " + windows::LastErrorText()};
  return {};
}

}  // namespace kesto::os
