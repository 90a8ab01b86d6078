// The private temporary folder on POSIX systems: mkdtemp under $TMPDIR.
#include "os/private_temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kesto::os {

std::string SystemTempFolder() {
  const char* env = std::getenv("TMPDIR");
  std::string folder = (env != nullptr && *env != '\0') ? env : "/tmp";
  // Never empty here, so back() is valid.
  if (folder.back() != '/') folder += '/';
  return folder;
}

PrivateTempDir::PrivateTempDir() {
  std::string pattern = SystemTempFolder() + "kesto-player-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp replaces the X's in the buffer itself and makes the folder with mode 0700. On failure
  // path_ stays empty, which the destructor takes as nothing to remove.
  if (::mkdtemp(buffer.data()) != nullptr) path_ = std::string(buffer.data()) + "/";
}

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  // Keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kesto::os
