// PNG files read back through libpng's own reader, to check the pictures
// the saved view writes.
#pragma once

#include <optional>
#include <string>

#include "tests/support/jpeg_test_support.h"

namespace kesto::testing {

// The file's pixels as 8-bit RGB; nothing when it is no PNG libpng reads.
std::optional<Image> ReadPng(const std::string& path);

}  // namespace kesto::testing
