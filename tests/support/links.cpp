// Symbolic links and junctions: std::filesystem on POSIX, the reparse point
// calls on Windows (GCC's library makes no links there).
#include "tests/support/links.h"

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>
#endif

#include <filesystem>
#include <system_error>

namespace kesto::testing {

#ifdef _WIN32
namespace {

std::wstring Wide(const std::string& utf8) {
  const std::u8string text(utf8.begin(), utf8.end());
  return std::filesystem::path(text).make_preferred().wstring();
}

bool IsReparsePoint(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // The attributes are those of the link, not of its target. The error value has all bits set, so
  // without the first test a missing path would pass for a reparse point.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  constexpr DWORD Unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const std::wstring wideLink = Wide(link);
  // Windows fixes at creation whether a link is for a file or a folder, so the caller has to say
  // which.
  const DWORD flags = Unprivileged | (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  // Wine 8 says it made one and made nothing: look.
  return ::CreateSymbolicLinkW(wideLink.c_str(), Wide(target).c_str(), flags) && IsReparsePoint(wideLink);
}

bool MakeJunction(const std::string& target, const std::string& link) {
  const std::wstring wideLink = Wide(link);
  // A junction stores an absolute path, so a relative target is resolved against the current
  // folder here.
  const std::wstring full = std::filesystem::absolute(Wide(target)).wstring();
  const std::wstring substitute = L"\\??\\" + full;
  if (!::CreateDirectoryW(wideLink.c_str(), nullptr)) return false;
  // Backup semantics are needed to open a folder at all, and the reparse flag opens the folder
  // itself instead of following it.
  const HANDLE folder = ::CreateFileW(wideLink.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return false;
  // REPARSE_DATA_BUFFER for a mount point: tag, lengths, then the
  // substitute and print names, each ending in a NUL.
  const std::size_t names = (substitute.size() + 1 + full.size() + 1) * sizeof(wchar_t);
  // The first 8 bytes are the tag, data length and a reserved field, the next 8 the offsets and
  // lengths of both names.
  std::vector<unsigned char> data(8 + 8 + names, 0);
  const auto put16 = [&](std::size_t at, std::size_t value) {
    const auto v = static_cast<WORD>(value);
    std::memcpy(data.data() + at, &v, sizeof v);
  };
  const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(data.data(), &tag, sizeof tag);
  // The data length leaves out the first 8 bytes. Name offsets count in bytes from the start of
  // the names, and name lengths leave out the NUL. For C:\a the substitute name has 8 characters,
  // length 16, so the print name starts at 18 and has length 8.
  put16(4, data.size() - 8);
  put16(8, 0);
  put16(10, substitute.size() * sizeof(wchar_t));
  put16(12, (substitute.size() + 1) * sizeof(wchar_t));
  put16(14, full.size() * sizeof(wchar_t));
  std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
  std::memcpy(data.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), full.c_str(),
              (full.size() + 1) * sizeof(wchar_t));
  DWORD returned = 0;
  const bool made = ::DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, data.data(), static_cast<DWORD>(data.size()),
                                      nullptr, 0, &returned, nullptr) != 0;
  ::CloseHandle(folder);
  // Removal waits until the handle is closed, as it was opened without sharing; a failed call then
  // leaves no empty folder behind.
  if (!made) ::RemoveDirectoryW(wideLink.c_str());
  return made && IsReparsePoint(wideLink);
}
#else
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  std::error_code error;
  if (folder) {
    std::filesystem::create_directory_symlink(target, link, error);
  } else {
    // The target is stored as given, so a relative one is resolved from the link's own folder. The
    // error_code forms report failure without throwing.
    std::filesystem::create_symlink(target, link, error);
  }
  return !error;
}

// POSIX has no junctions, so a folder link takes their place; unlike on Windows, a relative target
// stays relative.
bool MakeJunction(const std::string& target, const std::string& link) { return MakeSymbolicLink(target, link, true); }
#endif

}  // namespace kesto::testing
