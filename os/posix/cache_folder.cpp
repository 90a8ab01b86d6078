/*
 * Finds the per-user cache and data folders, makes folder paths, and lists the regular files of a
 * folder. The two lookups only build a string from the environment and create nothing, so a caller
 * needs MakeFolders before writing there. RegularFilesIn answers an unopenable folder with an
 * empty list, not a failure.
 */
#include "os/cache_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "os/file.h"

namespace kesto::os {

std::optional<std::string> UserCacheFolder(const std::string& name) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative or empty value counts as unset, so the result never depends on the current folder.
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + name + "/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.cache/" + name + "/";
  return std::nullopt;
}

std::optional<std::string> UserDataFolder(const std::string& name) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/" + name + "/";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/share/" + name + "/";
  return std::nullopt;
}

Status MakeFolders(const std::string& path) {
  // Each folder of the path in turn, from the root down.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    // EEXIST lets parents already there pass, and also a plain file of that name, which the check
    // after the loop catches.
    if (!folder.empty() && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
      return Failure{folder + ": cannot make the folder: " + ErrorText(errno)};
    }
    // "/a/b/" makes "/a", then "/a/b", and stops here at its final '/'.
    if (end == std::string::npos || end + 1 >= path.size()) break;
  }
  if (!IsDirectory(path)) return Failure{path + ": not a folder"};
  return {};
}

std::vector<FolderFile> RegularFilesIn(const std::string& folder) {
  std::vector<FolderFile> files;
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
  if (!dir) return files;
  while (const dirent* entry = ::readdir(dir.get())) {
    struct stat st {};
    // Links are skipped, even those to regular files, as are entries removed since readdir named
    // them.
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back({entry->d_name, static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec)});
  }
  return files;
}

}  // namespace kesto::os
