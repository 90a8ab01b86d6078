// The libFuzzer entry point of one target; KESTO_FUZZ_BODY names the body
// (fuzz_bodies.h) that the target runs.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kesto::fuzz::KESTO_FUZZ_BODY(data, size);
  return 0;
}
