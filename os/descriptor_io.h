// Calls on a descriptor that someone else owns and closes, such as the
// output file handed to the video module by number. Each returns the
// system's error as a negative errno value, the form libav's callbacks give
// back too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kesto::os {

// Writes all size bytes at the file position: 0, or -errno (-ENOSPC when
// the device takes nothing more).
int WriteAllAt(int fd, const void* bytes, std::size_t size);

// Moves the file position as lseek does (SEEK_SET, SEEK_CUR, SEEK_END):
// the new position, or -errno.
std::int64_t MoveTo(int fd, std::int64_t offset, int whence);

// The file's length in bytes, or -errno.
std::int64_t LengthOf(int fd);

// True when the standard error stream goes to a terminal.
bool StandardErrorIsTerminal();

// Reads up to size bytes at offset, the file position untouched: how many
// were read (0 at the end), or -errno.
std::int64_t ReadSomeAt(int fd, void* bytes, std::size_t size, std::int64_t offset);

}  // namespace kesto::os
