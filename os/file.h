// Thin RAII layer over the file calls the program needs, on POSIX and on
// Windows. Nothing outside os/ calls open/pread/write or CreateFileW
// directly (tests/os checks it).
//
// Paths are UTF-8 everywhere; on Windows they are turned into the system's
// wide characters for every call (a path that is not UTF-8 then names no
// file at all), in the whole form that may be longer than 260 characters,
// '/' and '\\' both separate folders, and the paths os/ hands out use '/'
// and the ordinary form. Modes (0644, 0600) are POSIX's: on Windows a new file takes
// the access rules of its folder. Where the POSIX side fails with the
// system's words (strerror), the Windows side gives the system's message
// for its error code (FormatMessageW), in UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "os/result.h"

namespace kesto::os {

// True for a character that separates folders in a path: '/', and on
// Windows '\\' too.
constexpr bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// path as a person reads it on this system: on Windows with '\\' between
// its folders, where os/ hands paths out with '/'.
inline std::string ShownPath(std::string path) {
#ifdef _WIN32
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

// Where the path's last separator is, or npos.
inline std::size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of("/\\");
#else
  return path.find_last_of('/');
#endif
}

// The UTF-8 path as the standard library's path, whose narrow strings
// Windows would read in the ANSI code page.
inline std::filesystem::path Utf8Path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// An owned file descriptor. Move-only; closed on destruction. On Windows a
// C runtime descriptor over the file's handle, so code that takes a
// descriptor (the video module) works on both.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : fd_(fd) {}
  ~FileHandle();
  FileHandle(FileHandle&& other) noexcept;
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // Opens a regular file read-only, without locks (on Windows, sharing
  // reading, writing and removal with everyone). Folders, devices, pipes
  // and sockets are refused without blocking, so a FIFO under a recording's
  // name cannot hang the program.
  static FileHandle OpenRegularReadOnly(const std::string& path);

  // Creates the file at path for writing, and reading back what was
  // written, with mode (less the umask). Fails, in the system's words, when
  // anything is at path already (a link or a reparse point too), or the
  // folder refuses.
  static Result<FileHandle> CreateNew(const std::string& path, unsigned mode);

  // Opens the file at path for writing, creating it with mode (less the
  // umask) or cutting it to nothing, as a shell's "> FILE" does. Fails, in
  // the system's words, when it cannot be opened so.
  static Result<FileHandle> CreateOrTruncate(const std::string& path, unsigned mode);

  bool IsOpen() const { return fd_ >= 0; }
  int Descriptor() const { return fd_; }
  void Close();
  // Closes and reports whether the close succeeded (a write can surface its
  // error only here).
  bool CloseChecked();
  // The same, saying why a close failed ("cannot write: ..."): a closed
  // handle fails too.
  Status CloseWritten();

  // Writes bytes at the file position. Fails with "cannot write: " and the
  // system's words, or "no room" when the device takes nothing more; then
  // an unknown part of the bytes is written.
  Status Append(std::span<const std::uint8_t> bytes) const;

  // Reads exactly size bytes at offset. False on an error, on a read through
  // a closed handle, and on a short read (the file ends too early). On
  // Windows it moves the file position, which only Append uses.
  bool ReadExactly(void* buffer, std::size_t size, std::uint64_t offset) const;

  // Length of the file in bytes, or nothing when it cannot be queried.
  std::optional<std::uint64_t> Length() const;

  // Tells the system that length bytes at offset are read soon, so that it
  // fetches them beside the reads before: a card's latency is then waited
  // for on many reads together. A hint only; ignored where not taken.
  void AdviseWillRead(std::uint64_t offset, std::uint64_t length) const;
  // Lets the system drop what it holds cached of the file, so that the
  // next reads come from the disk, as on a card just put in. False when the
  // system has no such call or refused.
  bool DropCached() const;

  // For a writer that keeps its own place in the file and takes errors as
  // the system's numbers, as libav's I/O callbacks do. None moves the file
  // position; each fails with -errno, -EBADF through a closed handle.

  // Writes all size bytes at offset: 0, or -errno (-ENOSPC when the device
  // takes nothing more); then an unknown part of the bytes is written.
  int WriteAt(const void* bytes, std::size_t size, std::int64_t offset) const;
  // Reads up to size bytes at offset: how many were read (0 at the end), or
  // -errno.
  std::int64_t ReadSomeAt(void* bytes, std::size_t size, std::int64_t offset) const;
  // The file's length in bytes, or -errno.
  std::int64_t LengthOrError() const;

 private:
  int fd_ = -1;
};

// A file written whole again and again, as the temporary picture is for
// every frame shown. It stays open between writes (opening it each time cost
// as much as writing it), and is opened again under its name once that name
// no longer leads to it: removed, or replaced by another file.
class RewrittenFile {
 public:
  explicit RewrittenFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // Writes size bytes as the whole content of the file, creating it (mode
  // 0600) or overwriting it and cutting it to size. False when the name
  // leads to no regular file that can be opened for writing, or any step
  // fails; a file that could not be written in full is removed.
  bool Write(const void* data, std::size_t size);

 private:
  std::string path_;
  FileHandle file_;
};

// Writes size bytes over the start of the file at path, opening it when it
// exists (its further bytes stay) or creating it (mode 0644), and flushes it
// to the device before closing. False when any step fails, the flush and the
// close included: the caller may tell the user the data is safe only on true.
// Only a regular file is ever written: a symbolic link under that name (to a
// file or dangling), a FIFO, a device or a folder is refused untouched, and
// so is whatever a link points to. On Windows any reparse point (a symbolic
// link, a junction) is refused as "a link or reparse point, not followed".
// The failure says why, in the system's words where it has them.
Status OverwriteStartDurably(const std::string& path, const void* data, std::size_t size);

// Opens the folder at path (a trailing '/' is ignored) for creating files in
// it. Fails with the system's reason when it cannot be opened or is no
// folder, and as "a symbolic link, not followed" when its last component is
// one: a link there could send the files anywhere. On Windows a link, a
// junction or any reparse point there is refused as "a link or reparse
// point, not followed", and the folder cannot be renamed or removed while
// the handle is open.
Result<FileHandle> OpenFolderNoFollow(const std::string& path);

enum class CreateResult { Created, Exists };

// Creates a new file named name in the open folder holding exactly the given
// bytes; never replaces an existing file and never follows a link under that
// name (Exists then). Fails with the system's reason otherwise; a file that
// could not be written in full is removed.
Result<CreateResult> CreateNewFileIn(const FileHandle& folder, const std::string& name, const void* data,
                                     std::size_t size);

// Gives the file at from the name to, in the same folder, unless something
// (a dangling link too) has that name already: Exists then, and from keeps
// its name. Never replaces a file, even where the system offers no atomic
// "only if new" rename and has to look first. Fails with "cannot rename
// FROM to it: " and the system's words.
Result<CreateResult> RenameNoReplace(const std::string& from, const std::string& to);

// Gives the file at from the name to, in the same folder, in one step,
// replacing the file that had it: a reader finds the old file or the new,
// never neither nor half of one. Fails with "cannot rename FROM to it: "
// and the system's words.
Status RenameReplacing(const std::string& from, const std::string& to);

// Removes the file at path (a link itself, not what it points to); fails
// with "PATH: cannot remove it: " and the system's words. Callers clearing
// up after a failure let it go unheard.
Status RemoveFile(const std::string& path);

// Reads a whole regular file of at most maxBytes; nothing when it cannot.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Why the file at path cannot be opened for reading, in the system's words
// ("No such file or directory", "Permission denied"); nothing when it can.
std::optional<std::string> WhyUnreadable(const std::string& path);

// True when anything, a dangling link too, is at path.
bool PathTaken(const std::string& path);

enum class EntryKind { File, Folder, Link, Other };

// What is at path, a link itself rather than what it leads to (on Windows
// any reparse point, a junction too, is a link): a regular file, a folder, a
// link, or anything else (a device, a pipe); nothing when nothing is there
// or the system cannot tell.
std::optional<EntryKind> KindAt(const std::string& path);

// The system's text for error code, e.g. "No such file or directory": an
// errno value on POSIX, a GetLastError code on Windows.
std::string ErrorText(int code);

// Creates the folder (mode 0755); true when it exists afterwards.
bool EnsureDirectory(const std::string& path);

// True when path names an existing directory.
bool IsDirectory(const std::string& path);

// Creates the folder and every missing folder above it (mode 0755); true
// when it exists afterwards.
bool EnsureDirectories(const std::string& path);

// The same, saying why when it cannot: the system's words for the deepest
// folder that could not be made, or "not a folder" when a file has the
// name.
Status MakeDirectories(const std::string& path);

// Removes the folder at path if it is empty; true when it was removed.
bool RemoveEmptyFolder(const std::string& path);

// Creates a new folder at path (mode 0755): Exists when anything has that
// name already, which is left as it is; fails in the system's words.
Result<CreateResult> CreateNewFolder(const std::string& path);

// True when the folder at path exists and new files may be made in it by
// this user: not read-only, nor on a read-only volume. Asking writes
// nothing that stays (on Windows, whose access rules only a try tells, a
// file made and gone at once).
bool FolderWritable(const std::string& path);

// The names of the entries of the folder at path ("." and ".." left out);
// none when it cannot be read.
std::vector<std::string> FolderEntries(const std::string& path);

// Whether a and b are the same text but for the case of ASCII letters, as
// the recorder's file names and the extensions the programs know compare.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b);

// Finds the entry of folder (which ends in '/') named name: the exact name
// when it exists, else the single entry whose name equals it ignoring ASCII
// letter case. Returns the full path, or nothing.
std::optional<std::string> FindEntryIgnoringCase(const std::string& folder,
                                                 const std::string& name);

}  // namespace kesto::os
