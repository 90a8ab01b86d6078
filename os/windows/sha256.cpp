// SHA-256 through the system's cryptography (CNG, bcrypt.dll), which every
// Windows from 7 on carries: the package needs no library of its own for it.
#include "os/sha256.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>

namespace kesto::os {

// Failed is sticky: once any system call fails, later input is skipped and only Finish reports it.
struct Sha256::State {
  BCRYPT_ALG_HANDLE Algorithm = nullptr;
  BCRYPT_HASH_HANDLE Hash = nullptr;
  bool Failed = false;

  // The hash goes before the provider it was created from; either may be null after a failed
  // setup.
  ~State() {
    if (Hash != nullptr) ::BCryptDestroyHash(Hash);
    if (Algorithm != nullptr) ::BCryptCloseAlgorithmProvider(Algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  State& state = *state_;
  state.Failed = !BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&state.Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
                 !BCRYPT_SUCCESS(::BCryptCreateHash(state.Algorithm, &state.Hash, nullptr, 0, nullptr, 0, 0));
}
// Defaulted here, where State is a complete type that can be deleted.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  // The state is gone after Finish or a move, and input is then ignored.
  if (state_ == nullptr) return;
  // The call takes at most 4 GiB at a time.
  for (std::size_t at = 0; !state_->Failed && at < bytes.size();) {
    // The minimum is taken before narrowing, so no length is cut: 5 GiB goes as 4,294,967,295
    // bytes, then 1,073,741,825.
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max()));
    state_->Failed = !BCRYPT_SUCCESS(::BCryptHashData(state_->Hash, const_cast<PUCHAR>(bytes.data() + at), piece, 0));
    at += piece;
  }
}

Result<Sha256Digest> Sha256::Finish() {
  if (state_ == nullptr) return Failure{"the digest was finished already"};
  Sha256Digest digest{};
  const bool done = !state_->Failed && BCRYPT_SUCCESS(::BCryptFinishHash(state_->Hash, digest.data(),
                                                                          static_cast<ULONG>(digest.size()), 0));
  // Dropped on success and failure alike, so a second Finish gets the error above.
  state_.reset();
  if (!done) return Failure{"the system gives no SHA-256 digest"};
  return digest;
}

}  // namespace kesto::os
