// The one temporary folder of tests, benchmarks and fuzz bodies: fresh and
// private under the system temporary folder, removed with all it holds when
// the object goes, even where a test left parts of it read-only.
#pragma once

#include <string>

namespace kesto::testing {

class TempFolder {
 public:
  // Throws std::runtime_error when no folder can be made.
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Ends in '/'.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace kesto::testing
