// Files written for the user (extracted pictures, videos, a frame's JPEG).
// They get the usual mode (0666 less the umask). A new file is written
// under a temporary name beside its final one and renamed only when
// complete, never over an existing file, so an interrupted or failed run
// leaves nothing half-written under the final name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "os/file.h"
#include "os/result.h"

namespace kesto::os {

class OutputFile {
 public:
  OutputFile() = default;
  // Removes the temporary file unless it was published.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates an empty temporary file in the folder of finalPath, named
  // "." + final name + ".part" + the process id, then "-1", "-2"... when a
  // file left by a killed run has the name; the final name is cut short
  // there when the whole would pass the 255 bytes a file name may have. Fails with "cannot create a file
  // in its folder: ..." when the folder takes none, naming the leftovers when
  // they take every one of TemporaryNameAttempts names; leftovers are never
  // removed, as another run may still be writing them.
  static constexpr int TemporaryNameAttempts = 100;
  Status Create(const std::string& finalPath);

  // The temporary file, open for reading too: mp4's writer reads its data
  // back to move its index to the front.
  const FileHandle& File() const { return file_; }
  const std::string& TempPath() const { return tempPath_; }

  // Appends bytes; fails with "cannot write: ...".
  Status Write(std::span<const std::uint8_t> bytes) { return file_.Append(bytes); }

  // Closes the file and gives it its final name unless a file already has
  // that name. Anything but success removes the temporary file and fails
  // with the reason: "already exists; not replaced" when the name is taken,
  // else "cannot write: ..." or "cannot rename ...".
  Status Publish();

  // Closes the file and gives it its final name, replacing the file that
  // had it in one step; anything but success removes the temporary file.
  // For the program's own records, which are rewritten whole.
  Status PublishReplacing();

  // Removes the temporary file now.
  void Discard();

 private:
  FileHandle file_;
  std::string tempPath_;
  std::string finalPath_;
};

// Writes bytes as a new file at path through an OutputFile: never over an
// existing file ("already exists; not replaced"), never half-written.
Status WriteNewOutput(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes bytes at path through an OutputFile, replacing what was there only
// once the new bytes are all written: the old file or the new, never half.
Status WriteReplacingOutput(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace kesto::os
