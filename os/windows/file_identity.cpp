// Which file a name or a handle leads to, on Windows: the volume's serial
// number and the file's index stand for the device and the inode, the
// ChangeTime of its basic information for the change time.
#include "os/file_identity.h"

#include <io.h>
#include <windows.h>

#include <utility>

#include "os/windows/win32.h"

namespace kesto::os {
namespace {

// A file time's ticks as POSIX gives a time: whole seconds rounded down,
// and nanoseconds 0 to 999,999,999.
std::pair<std::int64_t, std::int64_t> SecondsAndNanoseconds(std::int64_t ticks) {
  const std::int64_t seconds = ticks >= 0 ? ticks / windows::TicksPerSecond
                                          : -((-ticks + windows::TicksPerSecond - 1) / windows::TicksPerSecond);
  return {seconds, (ticks - seconds * windows::TicksPerSecond) * 100};
}

std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  // The change time is only in the basic information.
  FILE_BASIC_INFO basic{};
  if (file == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(file, &info) ||
      !::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
    return std::nullopt;
  }
  const auto [modified, modifiedNanoseconds] = SecondsAndNanoseconds(
      windows::UnixTicksOf(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
  const auto [changed, changedNanoseconds] = SecondsAndNanoseconds(windows::UnixTicksOf(
      static_cast<unsigned long>(basic.ChangeTime.HighPart), static_cast<unsigned long>(basic.ChangeTime.LowPart)));
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                      (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
                      modified,
                      modifiedNanoseconds,
                      changed,
                      changedNanoseconds};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const FileHandle& file) {
  if (!file.IsOpen()) return std::nullopt;
  return IdentityOfHandle(reinterpret_cast<HANDLE>(::_get_osfhandle(file.Descriptor())));
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  // Attributes only, shared with every other use; a folder opens too.
  const HANDLE file = ::CreateFileW(windows::SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const auto identity = IdentityOfHandle(file);
  ::CloseHandle(file);
  return identity;
}

}  // namespace kesto::os
