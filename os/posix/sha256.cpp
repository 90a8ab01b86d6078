// SHA-256 through libcrypto's digest interface.
#include "os/sha256.h"

#include <openssl/evp.h>

#include <memory>

namespace kesto::os {

Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes) {
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  Sha256Digest digest{};
  unsigned int length = 0;
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
      EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
      EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) {
    return Failure{"libcrypto gives no SHA-256 digest"};
  }
  return digest;
}

}  // namespace kesto::os
