// What the cache folder's rules do alike on every system; see cache_folder.h.
#include "os/cache_folder.h"

#include "os/file.h"

namespace kesto::os {

Status RefuseLinkedCacheFolder(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  const std::size_t cut = path.find_last_of("/\\");
  std::string parent = cut == std::string::npos || cut == 0 ? std::string() : path.substr(0, cut);
  // "e:" alone would be the drive's current folder, not its root.
  if (parent.size() == 2 && parent[1] == ':') parent += '/';
  for (const std::string& each : {parent, path}) {
    // Opened as the snapshot folder is, which tells a link from a folder.
    if (each.empty() || !PathTaken(each)) continue;
    if (const auto opened = OpenFolderNoFollow(each); !opened.Ok()) return Failure{each + ": " + opened.Error()};
  }
  return {};
}

}  // namespace kesto::os
