// The file calls on POSIX systems.
#include "os/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace kesto::os {
namespace {

// The failure of the system call just made, in the system's words.
Failure SystemFailure() { return Failure{ErrorText(errno)}; }

bool WriteAllAt(int fd, const void* data, std::size_t size, off_t offset) {
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, in + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // no progress and no error: the device is full
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool FileHandle::CloseChecked() {
  if (fd_ < 0) return false;
  return ::close(std::exchange(fd_, -1)) == 0;
}

void FileHandle::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileHandle FileHandle::OpenRegularReadOnly(const std::string& path) {
  // O_NONBLOCK keeps the open itself from waiting on a FIFO or a device.
  FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.IsOpen()) return {};
  struct stat st {};
  if (::fstat(file.fd_, &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const int flags = ::fcntl(file.fd_, F_GETFL);
  if (flags < 0 || ::fcntl(file.fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return file;
}

Result<FileHandle> FileHandle::CreateNew(const std::string& path, unsigned mode) {
  FileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode)));
  if (!file.IsOpen()) return Failure{ErrorText(errno)};
  return file;
}

Result<FileHandle> FileHandle::CreateOrTruncate(const std::string& path, unsigned mode) {
  FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode)));
  if (!file.IsOpen()) return Failure{ErrorText(errno)};
  return file;
}

Status FileHandle::CloseWritten() {
  if (fd_ < 0) return Failure{"cannot write: " + ErrorText(EBADF)};
  if (::close(std::exchange(fd_, -1)) != 0) return Failure{"cannot write: " + ErrorText(errno)};
  return {};
}

Status FileHandle::Append(std::span<const std::uint8_t> bytes) const {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Failure{"cannot write: " + ErrorText(errno)};
    if (n == 0) return Failure{"cannot write: no room"};
    done += static_cast<std::size_t>(n);
  }
  return {};
}

bool FileHandle::ReadExactly(void* buffer, std::size_t size, std::uint64_t offset) const {
  if (fd_ < 0) return false;
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, out + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void FileHandle::AdviseWillRead(std::uint64_t offset, std::uint64_t length) const {
  if (fd_ < 0) return;
  ::posix_fadvise(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), POSIX_FADV_WILLNEED);
}

bool FileHandle::DropCached() const {
  return fd_ >= 0 && ::posix_fadvise(fd_, 0, 0, POSIX_FADV_DONTNEED) == 0;
}

std::optional<std::uint64_t> FileHandle::Length() const {
  const std::int64_t length = LengthOrError();
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

int FileHandle::WriteAt(const void* bytes, std::size_t size, std::int64_t offset) const {
  return WriteAllAt(fd_, bytes, size, static_cast<off_t>(offset)) ? 0 : -errno;
}

std::int64_t FileHandle::ReadSomeAt(void* bytes, std::size_t size, std::int64_t offset) const {
  ssize_t n;
  do {
    n = ::pread(fd_, bytes, size, static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -errno : static_cast<std::int64_t>(n);
}

std::int64_t FileHandle::LengthOrError() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -errno;
  return static_cast<std::int64_t>(st.st_size);
}

bool RewrittenFile::Write(const void* data, std::size_t size) {
  struct stat st {};
  // A file no name leads to any more is given up for the one at the name.
  if (file_.IsOpen() && (::fstat(file_.Descriptor(), &st) != 0 || st.st_nlink == 0)) file_.Close();
  if (!file_.IsOpen()) {
    FileHandle file(::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600));
    if (!file.IsOpen()) return false;
    // Only ever a picture file: never a device or a pipe put in its place.
    if (::fstat(file.Descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    file_ = std::move(file);
  }
  // Written over and then cut to length rather than cut to nothing first
  // (O_TRUNC): that makes some file systems (ext4 with discard) flush and
  // discard the old blocks on every frame. A file no longer than the new
  // bytes is exactly their length once they are written; only a longer one
  // is cut, as a cut costs the file system an inode update.
  const bool longer = static_cast<std::uint64_t>(st.st_size) > size;
  if (WriteAllAt(file_.Descriptor(), data, size, 0) &&
      (!longer || ::ftruncate(file_.Descriptor(), static_cast<off_t>(size)) == 0)) {
    return true;
  }
  // Half old, half new bytes must not pass for either picture.
  file_.Close();
  ::unlink(path_.c_str());
  return false;
}

Status OverwriteStartDurably(const std::string& path, const void* data, std::size_t size) {
  // O_NOFOLLOW refuses a link, O_NONBLOCK keeps a FIFO from holding the open.
  FileHandle file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK, 0644));
  if (!file.IsOpen()) return SystemFailure();
  struct stat st {};
  if (::fstat(file.Descriptor(), &st) != 0) return SystemFailure();
  if (!S_ISREG(st.st_mode)) return Failure{"not a regular file"};
  if (!WriteAllAt(file.Descriptor(), data, size, 0)) return SystemFailure();
  if (::fsync(file.Descriptor()) != 0) return SystemFailure();
  if (!file.CloseChecked()) return SystemFailure();
  return {};
}

Result<FileHandle> OpenFolderNoFollow(const std::string& path) {
  std::string folder = path;
  // A trailing '/' would make the open follow a link in the last component.
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  FileHandle handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (handle.IsOpen()) return handle;
  const Failure failure = SystemFailure();
  // The system says "Not a directory" of a link to one: say what it is.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return Failure{"a symbolic link, not followed"};
  return failure;
}

Result<CreateResult> CreateNewFileIn(const FileHandle& folder, const std::string& name, const void* data,
                                     std::size_t size) {
  // O_EXCL with O_CREAT also refuses a link under that name, dangling or not.
  FileHandle file(::openat(folder.Descriptor(), name.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0644));
  if (!file.IsOpen()) {
    if (errno == EEXIST) return CreateResult::Exists;
    return SystemFailure();
  }
  if (WriteAllAt(file.Descriptor(), data, size, 0) && file.CloseChecked()) return CreateResult::Created;
  const Failure failure = SystemFailure();
  file.Close();
  ::unlinkat(folder.Descriptor(), name.c_str(), 0);
  return failure;
}

std::optional<std::string> WhyUnreadable(const std::string& path) {
  const FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.IsOpen()) return ErrorText(errno);
  return std::nullopt;
}

bool PathTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string ErrorText(int code) { return std::strerror(code); }

// Where the file system cannot say "only if new" atomically, a hard link
// can; failing that, look first.
Result<CreateResult> RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return CreateResult::Created;
  if (errno == EEXIST) return CreateResult::Exists;
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return CreateResult::Created;
    }
    if (errno == EEXIST) return CreateResult::Exists;
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) {
      if (PathTaken(to)) return CreateResult::Exists;
      if (::rename(from.c_str(), to.c_str()) == 0) return CreateResult::Created;
    }
  }
  return Failure{"cannot rename " + from + " to it: " + ErrorText(errno)};
}

Status RenameReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return Failure{"cannot rename " + from + " to it: " + ErrorText(errno)};
  return {};
}

Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Failure{path + ": cannot remove it: " + ErrorText(errno)};
  return {};
}

std::optional<EntryKind> KindAt(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Folder;
  if (S_ISLNK(st.st_mode)) return EntryKind::Link;
  return EntryKind::Other;
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool EnsureDirectory(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

Result<CreateResult> CreateNewFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) == 0) return CreateResult::Created;
  if (errno == EEXIST) return CreateResult::Exists;
  return SystemFailure();
}

bool FolderWritable(const std::string& path) {
  // access(2) answers for this user and says EROFS for a read-only volume.
  return IsDirectory(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(path.empty() ? "." : path.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder,
                                                 const std::string& name) {
  const std::string exact = folder + name;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;

  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (SameIgnoringAsciiCase(entry->d_name, name)) {
      ++matches;
      found = folder + entry->d_name;
    }
  }
  ::closedir(dir);
  // Two entries differing only in case leave no way to tell which is meant.
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace kesto::os
