// A folder far deeper than the 260 characters an ordinary Windows path may
// have, for the tests that every path the programs take or make may be
// longer.
#pragma once

#include <cstddef>
#include <string>

namespace kesto::testing {

// How many characters the part below its base the deep folder has at least.
inline constexpr std::size_t DeepFolderLength = 300;

// base (ending in '/') and folders of long names below it, one with spaces
// and Chinese characters, together at least DeepFolderLength characters
// long, without a '/' at the end. Nothing is made.
std::string DeepFolderBelow(const std::string& base);

}  // namespace kesto::testing
