// A folder only this process can use, for the temporary picture: created
// with mode 0700 in the system temporary folder and removed with its files
// when the program ends. On Windows it is created under a fresh random name
// (never an existing folder) with access rules that let in the user alone.
#pragma once

#include <string>

namespace kesto::os {

class PrivateTempDir {
 public:
  PrivateTempDir();  // empty Path() when the folder could not be created
  ~PrivateTempDir();
  PrivateTempDir(const PrivateTempDir&) = delete;
  PrivateTempDir& operator=(const PrivateTempDir&) = delete;

  // The folder, ending in '/', or empty.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The system temporary folder, ending in '/': $TMPDIR when set, else /tmp;
// on Windows the one GetTempPathW names (%TMP%, %TEMP%, ...).
std::string SystemTempFolder();

}  // namespace kesto::os
