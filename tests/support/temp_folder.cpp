// The tests' temporary folder: made fresh under the system's, removed whole.
#include "tests/support/temp_folder.h"

#include <stdlib.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include "os/private_temp_dir.h"

namespace kesto::testing {

namespace fs = std::filesystem;

namespace {

// The UTF-8 path as the library's path: on Windows a narrow string would be
// read in the ANSI code page.
fs::path Native(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// Removes what it can of the tree at path, each entry once. A file another
// thread still holds open stays on Windows, and so do the folders above it;
// the library's remove_all would try it again and again, for ever.
void RemoveTreeOnce(const fs::path& path) {
  std::error_code error;
  if (fs::is_directory(fs::symlink_status(path, error))) {
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
    for (const fs::path& entry : entries) RemoveTreeOnce(entry);
  }
  fs::remove(path, error);
}

}  // namespace

#ifdef _WIN32
TempFolder::TempFolder() {
  // No mkdtemp: a random name, taken only when create_directory made it.
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::string candidate = os::SystemTempFolder() + "kesto-test-" + std::to_string(random());
    std::error_code error;
    if (fs::create_directory(Native(candidate), error)) path_ = candidate + "/";
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}
#else
TempFolder::TempFolder() {
  std::string pattern = (fs::temp_directory_path() / "kesto-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern + "/";
}
#endif

TempFolder::~TempFolder() {
  // A folder a test made read-only would keep its files (on Windows, a
  // read-only file itself): open them all up first. Errors are ignored; the
  // removal does what it can.
  std::error_code ignored;
  const fs::path folder = Native(path_);
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
  // A step that fails ends the walk: the iterator stays where it was, and
  // under Wine a file still being let go fails to be read for a while.
  std::error_code walk;
  for (auto it = fs::recursive_directory_iterator(folder, walk); !walk && it != fs::recursive_directory_iterator();
       it.increment(walk)) {
#ifdef _WIN32
    const bool locks = !it->is_symlink(ignored);
#else
    const bool locks = it->is_directory(ignored) && !it->is_symlink(ignored);
#endif
    if (locks) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  RemoveTreeOnce(folder);
}

}  // namespace kesto::testing
