// Hot loops of the picture resampling are built twice on x86-64 Linux, for
// x86-64-v3 processors (AVX2: eight float lanes in one instruction, and
// fused multiply-add) and for the plain instruction set, and the program
// picks one at start. Helpers used inside them must be inlined
// (KESTO_INLINE), so that each build has its own, and must take and give
// eight-lane vectors by reference: by value they would be passed
// differently in the two builds.
#pragma once

#if defined(__x86_64__) && defined(__linux__) && (defined(__GNUC__) || defined(__clang__))
#define KESTO_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KESTO_VECTOR_CLONES
#endif

#define KESTO_INLINE [[gnu::always_inline]] inline
