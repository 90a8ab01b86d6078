// The folders a job that writes into a new folder made for it, removed
// again, deepest first, unless kept: a stopped or failed job leaves no
// empty folder behind where there was none.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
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
    for (const auto& folder : made_) {
      std::error_code ignored;
      std::filesystem::remove(folder, ignored);  // only an empty folder goes
    }
  }
  // Makes folder and the folders above it that are missing; fails with
  // "FOLDER: cannot create the folder: why".
  os::Status Make(const std::string& folder) {
    std::filesystem::path path = os::Utf8Path(folder).lexically_normal();
    if (path.filename().empty()) path = path.parent_path();  // a trailing separator
    std::vector<std::filesystem::path> missing;
    std::error_code error;
    for (auto at = path; !at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, error));
         at = at.parent_path()) {
      missing.push_back(at);
      if (at == at.parent_path()) break;  // a root
    }
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path)) {
      return os::Failure{folder + ": cannot create the folder" + (error ? ": " + error.message() : std::string())};
    }
    made_.insert(made_.begin(), missing.begin(), missing.end());
    return {};
  }
  // True when the job made folder itself (or a folder above it).
  bool Any() const { return !made_.empty(); }
  void Keep() { made_.clear(); }

 private:
  std::vector<std::filesystem::path> made_;  // deepest first
};

}  // namespace kesto::jobs
