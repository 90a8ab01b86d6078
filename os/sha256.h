// SHA-256 of a run of bytes, from a well-kept implementation rather than
// our own: GNU Nettle's on POSIX, the system's own (CNG) on Windows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "os/result.h"

namespace kesto::os {

using Sha256Digest = std::array<std::uint8_t, 32>;

// The digest of bytes; fails, saying why, only when the system cannot give
// one (on Windows, no provider); safe from any thread, also while the
// program ends.
Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes);

}  // namespace kesto::os
