// Which file a name or a descriptor leads to, and which version of it: its
// device, inode, size, modification time and change time. Findings kept
// about a file are used again only while all five are the same. The change
// time is the system's own: no program can set it back, so a rewrite whose
// modification time was restored still moves it (a FAT card keeps none:
// there it follows the modification time).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/file.h"

namespace kesto::os {

struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;
  // The last change to the content or the attributes (st_ctime on POSIX,
  // the ChangeTime on Windows).
  std::int64_t ChangedSeconds = 0;
  std::int64_t ChangedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// Of an open file; nothing when the system cannot tell (a closed handle).
std::optional<FileIdentity> IdentityOf(const FileHandle& file);
// Of the file at path, following links; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace kesto::os
