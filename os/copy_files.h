// What a verified copy of files asks of the system: the originals read once
// through, read-only and without their last-access time changed where the
// system allows it, and the copies flushed to their device before they are
// read back. Reads can be made to fail for tests, as a failing card's do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "os/file_identity.h"
#include "os/file.h"
#include "os/result.h"

namespace kesto::os {

class SourceFile {
 public:
  SourceFile() = default;

  // Opens the regular file at path read-only for reading it through from
  // its start: the system is told so (read-ahead), and its last-access
  // time is kept (O_NOATIME, which only the file's owner may ask for, else
  // the open goes on without it; on Windows the handle's access time is
  // held, where the volume lets the handle do so). A link under the name is
  // not followed; a folder, device or pipe is refused ("not a regular
  // file"). Fails in the system's words.
  static Result<SourceFile> Open(const std::string& path);

  // Reads up to size bytes at offset: how many were read, 0 at the end;
  // fails with the system's words.
  Result<std::size_t> ReadAt(void* buffer, std::size_t size, std::uint64_t offset) const;

  // The file's size and modification time, as it is now.
  std::optional<FileIdentity> Identity() const { return IdentityOf(file_); }
  const std::string& Path() const { return path_; }

 private:
  Result<std::size_t> ReadFromSystem(void* buffer, std::size_t size, std::uint64_t offset) const;

  FileHandle file_;
  std::string path_;
};

// Writes what the file has been given through to its device (fsync,
// FlushFileBuffers); fails with "cannot write: " and the system's words.
// On POSIX the system is then told the file's cached pages are not needed,
// so that reading it back reads, as far as the system lets go of them, the
// device; Windows keeps its cache.
Status FlushToDevice(const FileHandle& file);

// For tests alone: from now on, reads of the file at exactly path at or
// beyond offset fail as a damaged card's do ("Input/output error"), until
// ClearReadFaultsForTesting. One such file at a time.
void FailReadsForTesting(const std::string& path, std::uint64_t offset);
void ClearReadFaultsForTesting();

}  // namespace kesto::os
