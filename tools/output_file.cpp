/*
 * Writes output files so that a new one appears under its final name only when complete. Create
 * opens a temporary file in the same folder, Write appends to it, and Publish closes and renames
 * it; Discard, also run by the destructor, removes what was not published. Errors travel as text,
 * with an empty string for success. WriteWholeOutput does without the temporary file and writes
 * straight to the path.
 */
#include "tools/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kesto::tag {
namespace {

constexpr mode_t UserFileMode = 0666;  // less the umask

// write may take just part of the bytes, so the loop goes on from done; a signal that comes before
// any byte is written just repeats the call.
std::string WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "cannot write: " + ErrorText(errno);
    if (n == 0) return "cannot write: no room";
    done += static_cast<std::size_t>(n);
  }
  return "";
}

// Renames from to to unless to exists. Where the file system cannot say
// "only if new" atomically, a hard link can; failing that, look first.
OutputFile::Outcome RenameNoReplace(const std::string& from, const std::string& to, std::string& problem) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return OutputFile::Outcome::Published;
  }
  if (errno == EEXIST) return OutputFile::Outcome::Exists;
  // The errors of a kernel or file system that lacks RENAME_NOREPLACE. link fails with EEXIST when
  // the name is taken, so it keeps the no-replace rule.
  if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return OutputFile::Outcome::Published;
    }
    if (errno == EEXIST) return OutputFile::Outcome::Exists;
    if (errno == EPERM || errno == ENOTSUP || errno == EOPNOTSUPP || errno == EMLINK) {
      struct stat st {};
      // lstat does not follow links, so a dangling symbolic link counts as an existing file.
      if (::lstat(to.c_str(), &st) == 0) return OutputFile::Outcome::Exists;
      if (::rename(from.c_str(), to.c_str()) == 0) return OutputFile::Outcome::Published;
    }
  }
  problem = "cannot rename " + from + " to it: " + ErrorText(errno);
  return OutputFile::Outcome::Failed;
}

}  // namespace

std::string ErrorText(int code) { return std::strerror(code); }

OutputFile::~OutputFile() { Discard(); }

std::string OutputFile::Create(const std::string& finalPath) {
  Discard();
  finalPath_ = finalPath;
  const auto slash = finalPath.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "out/a.jpg" and process 12 this is "out/.a.jpg.part12", then "out/.a.jpg.part12-1" if
    // that exists. Staying in the same folder lets a plain rename finish the job.
    std::string candidate = folder + "." + name + ".part" + std::to_string(::getpid());
    if (attempt > 0) candidate += '-' + std::to_string(attempt);
    fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, UserFileMode);
    if (fd_ >= 0) {
      tempPath_ = candidate;
      return "";
    }
    if (errno != EEXIST) return "cannot create a file in its folder: " + ErrorText(errno);
  }
  return "cannot create a file in its folder: too many leftover temporary files";
}

std::string OutputFile::Write(std::span<const std::uint8_t> bytes) { return WriteAll(fd_, bytes); }

OutputFile::Outcome OutputFile::Publish(std::string& problem) {
  const int fd = fd_;
  // Given up before close, so that Discard cannot close the same number again, even when close
  // fails.
  fd_ = -1;
  if (fd < 0 || ::close(fd) != 0) {
    problem = "cannot write: " + ErrorText(fd < 0 ? EBADF : errno);
    Discard();
    return Outcome::Failed;
  }
  const Outcome outcome = RenameNoReplace(tempPath_, finalPath_, problem);
  if (outcome == Outcome::Exists) problem = "already exists; not replaced";
  // Forgetting the name leaves Discard nothing to unlink.
  if (outcome == Outcome::Published) tempPath_.clear();
  Discard();
  return outcome;
}

void OutputFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
  tempPath_.clear();
}

std::string WriteWholeOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, UserFileMode);
  if (fd < 0) return "cannot write: " + ErrorText(errno);
  std::string problem = WriteAll(fd, bytes);
  // A late write error can show up at close; an earlier problem is kept, since it came first.
  if (::close(fd) != 0 && problem.empty()) problem = "cannot write: " + ErrorText(errno);
  return problem;
}

}  // namespace kesto::tag
