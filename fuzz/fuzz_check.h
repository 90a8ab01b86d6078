// The check a fuzz body makes of what must hold for any input: a failed one
// aborts, so the fuzzer and the replay tests count a wrong answer as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace kesto::fuzz {

[[noreturn]] inline void Fail(const char* what, int line) {
  std::fprintf(stderr, "fuzz check failed at line %d: %s\n", line, what);
  std::abort();
}

}  // namespace kesto::fuzz

#define FUZZ_CHECK(condition)                                 \
  do {                                                        \
    if (!(condition)) ::kesto::fuzz::Fail(#condition, __LINE__); \
  } while (false)
