// The file calls on Windows: CreateFileW on the UTF-8 paths made whole,
// positioned reads and writes through an OVERLAPPED offset, C runtime
// descriptors over the handles, and reparse points refused wherever the
// POSIX side refuses links.
#include "os/file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "os/windows/win32.h"

namespace kesto::os {
namespace {

using windows::LastErrorText;
using windows::MessageFor;
using windows::SystemPath;
using windows::Wide;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// What one ReadFile or WriteFile is asked for at most: its count is 32 bits.
constexpr std::size_t LargestCall = 1U << 30;

Failure SystemFailure() { return Failure{LastErrorText()}; }

HANDLE HandleOf(int fd) {
  return fd < 0 ? INVALID_HANDLE_VALUE : reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// Gives the handle to a C runtime descriptor, which owns it from then on.
// -1, with the handle closed, when the runtime has no descriptor left.
int DescriptorFor(HANDLE handle, int flags) {
  if (handle == INVALID_HANDLE_VALUE) return -1;
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(handle), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(handle);
    ::SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  }
  return fd;
}

OVERLAPPED At(std::uint64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

// Writes all size bytes at offset. False with the system's error set; a
// write that takes nothing is a full device.
bool WriteAllAt(HANDLE file, const void* data, std::size_t size, std::uint64_t offset) {
  const auto* in = static_cast<const unsigned char*>(data);
  std::size_t done = 0;
  while (done < size) {
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    if (!::WriteFile(file, in + done, static_cast<DWORD>(std::min(size - done, LargestCall)), &n, &at)) return false;
    if (n == 0) {
      ::SetLastError(ERROR_DISK_FULL);
      return false;
    }
    done += n;
  }
  return true;
}

// A plain file on a disk: no folder, device, pipe or console.
bool IsRegularFile(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileType(file) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file, &info) &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsReparsePoint(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool CutTo(HANDLE file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end) != 0;
}

}  // namespace

bool FileHandle::CloseChecked() {
  if (fd_ < 0) return false;
  return ::_close(std::exchange(fd_, -1)) == 0;
}

void FileHandle::Close() {
  if (fd_ >= 0) {
    ::_close(fd_);
    fd_ = -1;
  }
}

FileHandle FileHandle::OpenRegularReadOnly(const std::string& path) {
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  if (!IsRegularFile(file)) {
    ::CloseHandle(file);
    return {};
  }
  return FileHandle(DescriptorFor(file, _O_RDONLY));
}

Result<FileHandle> FileHandle::CreateNew(const std::string& path, unsigned /*mode*/) {
  // CREATE_NEW refuses anything under the name, a link or junction too, and
  // the open never goes through a reparse point to whatever it names.
  FileHandle file(DescriptorFor(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                                0));
  if (!file.IsOpen()) return SystemFailure();
  return file;
}

Result<FileHandle> FileHandle::CreateOrTruncate(const std::string& path, unsigned /*mode*/) {
  // Shared as the POSIX side shares every file: another program holding it
  // open (a viewer, the player's temporary picture) does not stop the write.
  FileHandle file(DescriptorFor(::CreateFileW(SystemPath(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
                                0));
  if (!file.IsOpen()) return SystemFailure();
  if (!CutTo(HandleOf(file.fd_), 0)) return SystemFailure();
  return file;
}

Status FileHandle::CloseWritten() {
  if (fd_ < 0) return Failure{"cannot write: " + MessageFor(ERROR_INVALID_HANDLE)};
  if (::_close(std::exchange(fd_, -1)) != 0) return Failure{"cannot write: " + LastErrorText()};
  return {};
}

Status FileHandle::Append(std::span<const std::uint8_t> bytes) const {
  const HANDLE file = HandleOf(fd_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, LargestCall));
    if (!::WriteFile(file, bytes.data() + done, chunk, &n, nullptr)) return Failure{"cannot write: " + LastErrorText()};
    if (n == 0) return Failure{"cannot write: no room"};
    done += n;
  }
  return {};
}

bool FileHandle::ReadExactly(void* buffer, std::size_t size, std::uint64_t offset) const {
  if (fd_ < 0) return false;
  const HANDLE file = HandleOf(fd_);
  auto* out = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    // The offset travels with the call, so threads reading the same file
    // at once never read at each other's positions.
    OVERLAPPED at = At(offset + done);
    DWORD n = 0;
    if (!::ReadFile(file, out + done, static_cast<DWORD>(std::min(size - done, LargestCall)), &n, &at)) return false;
    if (n == 0) return false;
    done += n;
  }
  return true;
}

// Windows reads ahead on its own and has no call to fetch a range early, nor
// one to drop a single file's cached pages.
void FileHandle::AdviseWillRead(std::uint64_t /*offset*/, std::uint64_t /*length*/) const {}

bool FileHandle::DropCached() const { return false; }

std::optional<std::uint64_t> FileHandle::Length() const {
  const std::int64_t length = LengthOrError();
  if (length < 0) return std::nullopt;
  return static_cast<std::uint64_t>(length);
}

namespace {

// The errno value that stands for the system's error of the call just
// made, for callers that take errors as numbers (libav's I/O callbacks).
int ErrnoOfLastError() {
  switch (::GetLastError()) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
}

}  // namespace

int FileHandle::WriteAt(const void* bytes, std::size_t size, std::int64_t offset) const {
  if (fd_ < 0) return -EBADF;
  return WriteAllAt(HandleOf(fd_), bytes, size, static_cast<std::uint64_t>(offset)) ? 0 : -ErrnoOfLastError();
}

std::int64_t FileHandle::ReadSomeAt(void* bytes, std::size_t size, std::int64_t offset) const {
  if (fd_ < 0) return -EBADF;
  OVERLAPPED at = At(static_cast<std::uint64_t>(offset));
  DWORD n = 0;
  if (!::ReadFile(HandleOf(fd_), bytes, static_cast<DWORD>(std::min(size, LargestCall)), &n, &at)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -ErrnoOfLastError();
  }
  return static_cast<std::int64_t>(n);
}

std::int64_t FileHandle::LengthOrError() const {
  if (fd_ < 0) return -EBADF;
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(HandleOf(fd_), &size)) return -ErrnoOfLastError();
  return static_cast<std::int64_t>(size.QuadPart);
}

bool RewrittenFile::Write(const void* data, std::size_t size) {
  // A file no name leads to any more (removed, or replaced by another,
  // while open: the open shares removal) is given up for the one at the
  // name.
  if (file_.IsOpen()) {
    FILE_STANDARD_INFO info{};
    if (!::GetFileInformationByHandleEx(HandleOf(file_.Descriptor()), FileStandardInfo, &info, sizeof info) ||
        info.DeletePending || info.NumberOfLinks == 0) {
      file_.Close();
    }
  }
  if (!file_.IsOpen()) {
    const HANDLE opened = ::CreateFileW(SystemPath(path_).c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE) return false;
    // Only ever a picture file: never a device or a pipe put in its place.
    if (!IsRegularFile(opened)) {
      ::CloseHandle(opened);
      return false;
    }
    FileHandle file(DescriptorFor(opened, 0));
    if (!file.IsOpen()) return false;
    file_ = std::move(file);
  }
  // Written over, then cut only when it was longer, as the POSIX side does
  // to spare the file system a cut on every frame.
  const HANDLE file = HandleOf(file_.Descriptor());
  LARGE_INTEGER before{};
  const bool longer = !::GetFileSizeEx(file, &before) || static_cast<std::uint64_t>(before.QuadPart) > size;
  if (WriteAllAt(file, data, size, 0) && (!longer || CutTo(file, size))) return true;
  // Half old, half new bytes must not pass for either picture.
  file_.Close();
  ::DeleteFileW(SystemPath(path_).c_str());
  return false;
}

Status OverwriteStartDurably(const std::string& path, const void* data, std::size_t size) {
  // FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, never
  // what it names; it is then refused untouched. A folder fails the open.
  FileHandle file(DescriptorFor(::CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                              nullptr, OPEN_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                                0));
  if (!file.IsOpen()) return SystemFailure();
  const HANDLE handle = HandleOf(file.Descriptor());
  if (IsReparsePoint(handle)) return Failure{"a link or reparse point, not followed"};
  if (!IsRegularFile(handle)) return Failure{"not a regular file"};
  if (!WriteAllAt(handle, data, size, 0)) return SystemFailure();
  if (!::FlushFileBuffers(handle)) return SystemFailure();
  if (!file.CloseChecked()) return SystemFailure();
  return {};
}

Result<FileHandle> OpenFolderNoFollow(const std::string& path) {
  std::string folder = path;
  // "e:/" stays whole: "e:" alone would be the drive's current folder.
  while (folder.size() > 1 && IsSeparator(folder.back()) && !(folder.size() == 3 && folder[1] == ':')) {
    folder.pop_back();
  }
  // Shared for reading and writing but not removal, so the folder cannot
  // be renamed away and another put in its place while it is open.
  FileHandle handle(DescriptorFor(::CreateFileW(SystemPath(folder).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr),
                                  _O_RDONLY));
  if (!handle.IsOpen()) return SystemFailure();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(HandleOf(handle.Descriptor()), &info)) return SystemFailure();
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return Failure{"a link or reparse point, not followed"};
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return Failure{MessageFor(ERROR_DIRECTORY)};
  return handle;
}

namespace {

// Opens or creates name in the folder open as folder, by the name alone (as
// openat does on POSIX): the folder's own path, of whatever length, is never
// spelt out, and the folder cannot be swapped for another meanwhile. Null,
// with status set, on failure.
HANDLE OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, NTSTATUS& status) {
  UNICODE_STRING text{};
  text.Buffer = const_cast<wchar_t*>(name.c_str());
  text.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  text.MaximumLength = text.Length;
  // Names compared ignoring case, as CreateFileW compares them.
  OBJECT_ATTRIBUTES attributes{};
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, folder, nullptr);
  using CreateFileCall = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK, PLARGE_INTEGER,
                                          ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
  static const auto create = reinterpret_cast<CreateFileCall>(windows::NtFunction("NtCreateFile"));
  IO_STATUS_BLOCK io{};
  HANDLE file = nullptr;
  constexpr auto NotImplemented = static_cast<NTSTATUS>(0xC0000002);  // STATUS_NOT_IMPLEMENTED
  status = create == nullptr ? NotImplemented
                             : create(&file, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL,
                                      share, disposition,
                                      options | FILE_NON_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  return NT_SUCCESS(status) ? file : nullptr;
}

// The Windows error code that stands for status.
DWORD ErrorOfStatus(NTSTATUS status) {
  using ToError = ULONG(NTAPI*)(NTSTATUS);
  static const auto toError = reinterpret_cast<ToError>(windows::NtFunction("RtlNtStatusToDosError"));
  return toError == nullptr ? ERROR_GEN_FAILURE : toError(status);
}

}  // namespace

Result<CreateResult> CreateNewFileIn(const FileHandle& folder, const std::string& name, const void* data,
                                     std::size_t size) {
  const HANDLE in = HandleOf(folder.Descriptor());
  const std::wstring wide = Wide(name);
  // FILE_CREATE refuses anything under that name, and with
  // FILE_OPEN_REPARSE_POINT a link there, dangling or not, is never followed.
  NTSTATUS status = 0;
  const HANDLE created = OpenIn(in, wide, GENERIC_WRITE, 0, FILE_CREATE, FILE_OPEN_REPARSE_POINT, status);
  if (created == nullptr) {
    const DWORD error = ErrorOfStatus(status);
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return CreateResult::Exists;
    return Failure{MessageFor(error)};
  }
  FileHandle file(DescriptorFor(created, 0));
  if (!file.IsOpen()) return SystemFailure();
  if (WriteAllAt(HandleOf(file.Descriptor()), data, size, 0) && file.CloseChecked()) return CreateResult::Created;
  const Failure failure = SystemFailure();
  file.Close();
  // Half a picture must not stay under the name.
  if (const HANDLE left = OpenIn(in, wide, DELETE, ShareAll, FILE_OPEN, FILE_OPEN_REPARSE_POINT | FILE_DELETE_ON_CLOSE,
                                 status)) {
    ::CloseHandle(left);
  }
  return failure;
}

std::optional<std::string> WhyUnreadable(const std::string& path) {
  // As open(2) does, a folder opens too.
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastErrorText();
  ::CloseHandle(file);
  return std::nullopt;
}

bool PathTaken(const std::string& path) {
  // The attributes of a link itself: a dangling one is there too. A file
  // the system holds (the page file) cannot be asked, but is there.
  return ::GetFileAttributesW(SystemPath(path).c_str()) != INVALID_FILE_ATTRIBUTES ||
         ::GetLastError() == ERROR_SHARING_VIOLATION;
}

std::string ErrorText(int code) { return MessageFor(static_cast<unsigned long>(code)); }

Result<CreateResult> RenameNoReplace(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING the file system itself refuses a
  // taken name, at the moment of the rename.
  if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_WRITE_THROUGH)) return CreateResult::Created;
  const DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return CreateResult::Exists;
  return Failure{"cannot rename " + from + " to it: " + MessageFor(error)};
}

Status RenameReplacing(const std::string& from, const std::string& to) {
  if (::MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
  return Failure{"cannot rename " + from + " to it: " + MessageFor(::GetLastError())};
}

Status RemoveFile(const std::string& path) {
  if (!::DeleteFileW(SystemPath(path).c_str())) return Failure{path + ": cannot remove it: " + windows::LastErrorText()};
  return {};
}

std::optional<EntryKind> KindAt(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(SystemPath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Other;
  return EntryKind::File;
}

bool RemoveEmptyFolder(const std::string& path) { return ::RemoveDirectoryW(SystemPath(path).c_str()) != 0; }

bool EnsureDirectory(const std::string& path) {
  if (::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return true;
  return ::GetLastError() == ERROR_ALREADY_EXISTS && IsDirectory(path);
}

bool IsDirectory(const std::string& path) {
  // Opened, so a link or junction to a folder counts, as stat(2) follows.
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool folder =
      ::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  ::CloseHandle(file);
  return folder;
}

Result<CreateResult> CreateNewFolder(const std::string& path) {
  if (::CreateDirectoryW(SystemPath(path).c_str(), nullptr)) return CreateResult::Created;
  if (::GetLastError() == ERROR_ALREADY_EXISTS) return CreateResult::Exists;
  return SystemFailure();
}

bool FolderWritable(const std::string& path) {
  if (!IsDirectory(path)) return false;
  // The read-only attribute says nothing of a folder's access rules, and
  // reading those rules misses a write-protected card: a file made there,
  // gone again when its handle closes, is the one sure answer.
  std::string probe = path;
  if (!probe.empty() && !IsSeparator(probe.back())) probe += '/';
  probe += ".kesto-write-probe-" + std::to_string(::GetCurrentProcessId());
  const HANDLE file = ::CreateFileW(SystemPath(probe).c_str(), GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                    nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_FILE_EXISTS;
  ::CloseHandle(file);
  return true;
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  std::string pattern = path.empty() ? std::string("./") : path;
  if (!IsSeparator(pattern.back())) pattern += '/';
  WIN32_FIND_DATAW entry{};
  const HANDLE search =
      ::FindFirstFileExW(SystemPath(pattern + "*").c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = windows::Utf8(entry.cFileName, ::wcslen(entry.cFileName));
    if (name != "." && name != "..") names.push_back(name);
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return names;
}

std::optional<std::string> FindEntryIgnoringCase(const std::string& folder, const std::string& name) {
  // The folder is read even when the name opens: a file system blind to
  // case opens "record_0.tag" for "RECORD_0.TAG", and the entry's own name
  // is the one to report.
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileExW(SystemPath((folder.empty() ? std::string("./") : folder) + "*").c_str(),
                                           FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
  const std::string exact = folder + name;
  if (search == INVALID_HANDLE_VALUE) {
    // A folder that cannot be listed may still hold the name.
    return PathTaken(exact) ? std::optional<std::string>(exact) : std::nullopt;
  }
  std::optional<std::string> found;
  int matches = 0;
  bool same = false;
  do {
    const std::string entryName = windows::Utf8(entry.cFileName, ::wcslen(entry.cFileName));
    if (entryName == name) same = true;
    if (SameIgnoringAsciiCase(entryName, name)) {
      ++matches;
      found = folder + entryName;
    }
  } while (!same && ::FindNextFileW(search, &entry));
  ::FindClose(search);
  if (same) return exact;
  // Two entries differing only in case (a folder set case-sensitive) leave
  // no way to tell which is meant.
  if (matches != 1) return std::nullopt;
  return found;
}

}  // namespace kesto::os
