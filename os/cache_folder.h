// The user's cache folder and the few things a cache does there: see that
// no link leads it elsewhere, make it, list its files with their sizes and
// ages (os/file.h removes one).
// Files are written
// into it through os/output_file.h, so each appears whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/result.h"

namespace kesto::os {

// The folder name's own cache folder, ending in '/': under
// $XDG_CACHE_HOME when that is an absolute path, else under $HOME/.cache
// (the XDG base directory rules); nothing when neither is known.
std::optional<std::string> UserCacheFolder(const std::string& name);

// The folder name's own data folder, ending in '/', for what the user made
// and would miss (bookmarks, the record of what was written): under
// $XDG_DATA_HOME when that is an absolute path, else under
// $HOME/.local/share; on Windows the roaming application data folder's
// "Kesto-Player". Nothing when none is known. RefuseLinkedCacheFolder
// guards it as it guards the cache.
std::optional<std::string> UserDataFolder(const std::string& name);

// Whether the cache folder may be read and written: fails, saying why, when
// it or the folder it is in (the user's cache folder above the program's
// own) is a symbolic link, dangling or not, or on Windows a junction or any
// reparse point, or no folder. A link there could put the cache's reading
// and writing onto a card or anywhere else; the snapshot folder refuses one
// alike. Folders that do not exist yet are fine: MakeFolders makes them.
Status RefuseLinkedCacheFolder(const std::string& folder);

// Creates the folder and whichever of its parents are missing, each
// readable by its owner alone. Fails with the system's reason when one
// cannot be made or is no folder.
Status MakeFolders(const std::string& path);

struct FolderFile {
  std::string Name;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
};

// The regular files in folder (not following links, no subfolders); empty
// when it cannot be read.
std::vector<FolderFile> RegularFilesIn(const std::string& folder);

}  // namespace kesto::os
