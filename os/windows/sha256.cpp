// SHA-256 through the system's cryptography (CNG, bcrypt.dll), which every
// Windows from 7 on carries: the package needs no library of its own for it.
#include "os/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace kesto::os {

Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  const Failure failed{"the system gives no SHA-256 digest"};
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return failed;
  BCRYPT_HASH_HANDLE hash = nullptr;
  Sha256Digest digest{};
  bool done = BCRYPT_SUCCESS(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // The call takes at most 4 GiB at a time.
  for (std::size_t at = 0; done && at < bytes.size();) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max()));
    done = BCRYPT_SUCCESS(::BCryptHashData(hash, const_cast<PUCHAR>(bytes.data() + at), piece, 0));
    at += piece;
  }
  done = done && BCRYPT_SUCCESS(::BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
  if (hash != nullptr) ::BCryptDestroyHash(hash);
  ::BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) return failed;
  return digest;
}

}  // namespace kesto::os
