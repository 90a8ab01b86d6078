// SHA-256 of a run of bytes, from a well-kept implementation rather than
// our own: GNU Nettle's on POSIX, the system's own (CNG) on Windows. Whole
// at once, or piece by piece for files read through once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "os/result.h"

namespace kesto::os {

using Sha256Digest = std::array<std::uint8_t, 32>;

// A digest made piece by piece: Update with each run of bytes in turn, then
// Finish once. Safe from any thread, also while the program ends; one
// object belongs to one thread at a time.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::span<const std::uint8_t> bytes);
  // The digest of every byte given; fails, saying why, only when the system
  // cannot give one (on Windows, no provider). The object is spent then.
  Result<Sha256Digest> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of bytes.
Result<Sha256Digest> Sha256Of(std::span<const std::uint8_t> bytes);

// The digest as 64 lower-case hexadecimal digits, as sha256sum writes it.
std::string Sha256Hex(const Sha256Digest& digest);

}  // namespace kesto::os
