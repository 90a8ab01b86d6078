// SHA-256 through GNU Nettle, whose digests are plain functions over a
// context of the caller's: no global state, no initialisation and no
// clean-up at exit, so a scan's thread still hashing while the program ends
// is safe.
#include "os/sha256.h"

#include <nettle/sha2.h>

namespace kesto::os {

struct Sha256::State {
  sha256_ctx Context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) { sha256_init(&state_->Context); }
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  if (state_ != nullptr) sha256_update(&state_->Context, bytes.size(), bytes.data());
}

Result<Sha256Digest> Sha256::Finish() {
  if (state_ == nullptr) return Failure{"the digest was finished already"};
  Sha256Digest digest{};
  sha256_digest(&state_->Context, digest.size(), digest.data());
  state_.reset();
  return digest;
}

}  // namespace kesto::os
