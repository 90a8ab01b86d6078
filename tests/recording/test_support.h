// Helpers shared by the recording tests: the fixture library's temporary
// folder and file reads, and bytes that show where they were read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

namespace kesto::testing {

// Bytes that differ from position to position and from seed to seed, so a
// read from the wrong place shows.
inline std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

}  // namespace kesto::testing
