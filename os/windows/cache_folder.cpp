// The user's cache folder on Windows: the local application data folder,
// which stays on this computer (never roams with the user's profile).
#include "os/cache_folder.h"

#include <shlobj.h>
#include <windows.h>

#include "os/file.h"
#include "os/windows/win32.h"

namespace kesto::os {

std::optional<std::string> UserCacheFolder(const std::string& name) {
  wchar_t* local = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &local) != S_OK) {
    ::CoTaskMemFree(local);
    return std::nullopt;
  }
  const std::string folder = windows::PathFromSystem(local);
  ::CoTaskMemFree(local);
  return folder + "/" + name + "/cache/";
}

std::optional<std::string> UserDataFolder(const std::string& /*name*/) {
  // Roaming: bookmarks follow the user to another computer of the domain.
  wchar_t* roaming = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming) != S_OK) {
    ::CoTaskMemFree(roaming);
    return std::nullopt;
  }
  const std::string folder = windows::PathFromSystem(roaming);
  ::CoTaskMemFree(roaming);
  return folder + "/Kesto-Player/";
}

Status MakeFolders(const std::string& path) {
  // Each folder of the path in turn, from the first below the drive's
  // root ("c:/") or the share ("//server/share/") down.
  std::size_t start = 0;
  if (path.size() >= 3 && path[1] == ':' && IsSeparator(path[2])) {
    start = 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    const std::size_t server = path.find_first_of("/\\", 2);
    const std::size_t share = server == std::string::npos ? server : path.find_first_of("/\\", server + 1);
    start = share == std::string::npos ? path.size() : share + 1;
  }
  for (std::size_t end = start; end <= path.size(); ++end) {
    if (end < path.size() && !IsSeparator(path[end])) continue;
    if (end == start) continue;
    const std::string folder = path.substr(0, end);
    if (!::CreateDirectoryW(windows::SystemPath(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      return Failure{folder + ": cannot make the folder: " + windows::LastErrorText()};
    }
  }
  if (!IsDirectory(path)) return Failure{path + ": not a folder"};
  return {};
}

std::vector<FolderFile> RegularFilesIn(const std::string& folder) {
  std::vector<FolderFile> files;
  WIN32_FIND_DATAW entry{};
  const HANDLE find = ::FindFirstFileExW(windows::SystemPath(folder + "*").c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return files;
  do {
    // No folders, and no links or junctions (reparse points), as on POSIX.
    if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) != 0) {
      continue;
    }
    const std::int64_t ticks =
        windows::UnixTicksOf(entry.ftLastWriteTime.dwHighDateTime, entry.ftLastWriteTime.dwLowDateTime);
    files.push_back({windows::Utf8(entry.cFileName),
                     (static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow,
                     ticks / windows::TicksPerSecond});
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  return files;
}

}  // namespace kesto::os
