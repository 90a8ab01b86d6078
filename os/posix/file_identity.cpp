// Which file a name or a descriptor leads to, from stat(2).
#include "os/file_identity.h"

#include <sys/stat.h>

namespace kesto::os {
namespace {

// Size and times stand beside device and inode because an inode number can be reused, and a file
// rewritten in place keeps its own.
FileIdentity FromStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
          static_cast<std::int64_t>(st.st_mtim.tv_nsec), static_cast<std::int64_t>(st.st_ctim.tv_sec),
          static_cast<std::int64_t>(st.st_ctim.tv_nsec)};
}

}  // namespace

std::optional<FileIdentity> IdentityOf(const FileHandle& file) {
  struct stat st {};
  if (!file.IsOpen() || ::fstat(file.Descriptor(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link gives its target's identity, the same one a descriptor opened
  // through it gives.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FromStat(st);
}

}  // namespace kesto::os
