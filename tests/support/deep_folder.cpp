// The deep folder's names.
#include "tests/support/deep_folder.h"

#include <algorithm>

namespace kesto::testing {

std::string DeepFolderBelow(const std::string& base) {
  const std::string plain = "a folder with a long name for the path to grow 0123";
  const std::string chinese = "证据 文件夹 long path";
  std::string below;
  // Characters as Windows counts them: each Chinese one is one (a UTF-16
  // unit), though three bytes of UTF-8.
  const auto characters = [&] {
    return static_cast<std::size_t>(
        std::count_if(below.begin(), below.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  for (int level = 0; characters() < DeepFolderLength; ++level) {
    if (level > 0) below += '/';
    below += (level == 2 ? chinese : plain) + "-" + std::to_string(level);
  }
  return base + below;
}

}  // namespace kesto::testing
