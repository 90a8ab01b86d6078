// Which file a name or a descriptor leads to, and which version of it: its
// device, inode, size and modification time. Findings kept about a file are
// used again only while all four are the same.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "os/posix_file.h"

namespace kesto::os {

struct FileIdentity {
  std::uint64_t Device = 0;
  std::uint64_t Inode = 0;
  std::uint64_t Size = 0;
  std::int64_t ModifiedSeconds = 0;
  std::int64_t ModifiedNanoseconds = 0;

  bool operator==(const FileIdentity&) const = default;
};

// Of an open file; nothing when the system cannot tell (a closed handle).
std::optional<FileIdentity> IdentityOf(const FileHandle& file);
// Of the file at path, following links; nothing when there is none.
std::optional<FileIdentity> IdentityOf(const std::string& path);

}  // namespace kesto::os
