// SHA-256 through GNU Nettle, whose digests are plain functions over a
// context on the stack: no global state, no initialisation and no clean-up
// at exit, so a scan's thread still hashing while the program ends is safe.
#include "os/sha256.h"

#include <nettle/sha2.h>

namespace kesto::os {

Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  Sha256Digest digest{};
  sha256_digest(&context, digest.size(), digest.data());
  return digest;
}

}  // namespace kesto::os
