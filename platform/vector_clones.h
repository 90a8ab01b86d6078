// Hot loops of the picture resampling are built twice on x86-64 Linux, for
// AVX2 (eight float lanes in one instruction) and for the plain instruction
// set, and the program picks one at start. Helpers used inside them must be
// inlined (KESTO_INLINE), so that each build has its own.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define KESTO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KESTO_VECTOR_CLONES
#endif

#define KESTO_INLINE [[gnu::always_inline]] inline
