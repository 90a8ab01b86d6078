// Reading back what a test, or the program under test, wrote to disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kesto::testing {

// The whole file; throws std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// size bytes of the file at offset; fewer where the file ends first. Throws
// std::runtime_error when it cannot be read.
std::vector<std::uint8_t> ReadFilePart(const std::string& path, std::uint64_t offset, std::size_t size);

// The whole file as text; empty when there is none, as for an output the
// program never wrote.
std::string ReadText(const std::string& path);

}  // namespace kesto::testing
