// SHA-256 of a run of bytes, from a well-kept implementation rather than
// our own: libcrypto's (OpenSSL) on POSIX, the system's own (CNG) on
// Windows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "os/result.h"

namespace kesto::os {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest of bytes; fails, saying why, only when the library cannot
// give one (no memory, no provider).
Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes);

}  // namespace kesto::os
