// The folders a job that writes into a new folder made for it, removed
// again, deepest first, unless kept: a stopped or failed job leaves no
// empty folder behind where there was none.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "os/file.h"
#include "os/result.h"

namespace kesto::jobs {

class MadeFolders {
 public:
  MadeFolders() = default;
  MadeFolders(const MadeFolders&) = delete;
  MadeFolders& operator=(const MadeFolders&) = delete;
  ~MadeFolders() {
    for (const auto& folder : made_) os::RemoveEmptyFolder(folder);  // only an empty folder goes
  }
  // Makes folder and the folders above it that are missing; fails with
  // "FOLDER: cannot create the folder: why".
  os::Status Make(const std::string& folder) {
    // The names alone, "." and ".." taken out: the disk is asked only
    // through os/, which takes paths of any length.
    std::filesystem::path path = os::Utf8Path(folder).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();  // a trailing separator
    std::vector<std::string> missing;
    for (auto at = path; !at.empty() && !os::PathTaken(Utf8Of(at)); at = at.parent_path()) {
      missing.push_back(Utf8Of(at));
      if (at == at.parent_path()) break;  // a root
    }
    if (os::Status made = os::MakeDirectories(Utf8Of(path)); !made.Ok()) {
      return os::Failure{folder + ": cannot create the folder: " + made.Error()};
    }
    made_.insert(made_.begin(), missing.begin(), missing.end());
    return {};
  }
  // True when the job made folder itself (or a folder above it).
  bool Any() const { return !made_.empty(); }
  void Keep() { made_.clear(); }

 private:
  static std::string Utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
  }

  std::vector<std::string> made_;  // deepest first
};

}  // namespace kesto::jobs
