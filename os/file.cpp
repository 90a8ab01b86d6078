// The parts of the file layer alike on every system: the handle's ownership
// and reading a whole file through it.
#include "os/file.h"

#include <algorithm>
#include <utility>

namespace kesto::os {

FileHandle::~FileHandle() { Close(); }

FileHandle::FileHandle(FileHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

bool EnsureDirectories(const std::string& path) {
  // Each folder from the top down; a separator at the very start (the root)
  // or doubled makes no empty step.
  for (std::size_t at = 1; at < path.size(); ++at) {
    if (IsSeparator(path[at]) && !IsSeparator(path[at - 1])) EnsureDirectory(path.substr(0, at));
  }
  return EnsureDirectory(path);
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

Status MakeDirectories(const std::string& path) {
  std::string why;
  const auto make = [&](const std::string& folder) {
    const auto made = CreateNewFolder(folder);
    if (!made.Ok()) why = made.Error();
    if (made.Ok() && *made == CreateResult::Exists && !IsDirectory(folder)) why = "not a folder";
  };
  for (std::size_t at = 1; at < path.size(); ++at) {
    if (IsSeparator(path[at]) && !IsSeparator(path[at - 1])) make(path.substr(0, at));
  }
  make(path);
  if (IsDirectory(path)) return {};
  return Failure{why.empty() ? std::string("not a folder") : why};
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  const FileHandle file = FileHandle::OpenRegularReadOnly(path);
  const auto length = file.Length();
  if (!length || *length > maxBytes) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(*length), '\0');
  if (!file.ReadExactly(bytes.data(), bytes.size(), 0)) return std::nullopt;
  return bytes;
}

}  // namespace kesto::os
