// What both systems' digests share: the whole-buffer form over the
// piece-by-piece one, and the digest as text.
#include "os/sha256.h"

namespace kesto::os {

Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  Sha256 digest;
  digest.Update(bytes);
  return digest.Finish();
}

std::string Sha256Hex(const Sha256Digest& digest) {
  constexpr const char* Digits = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    text += Digits[byte >> 4];
    text += Digits[byte & 0x0F];
  }
  return text;
}

}  // namespace kesto::os
