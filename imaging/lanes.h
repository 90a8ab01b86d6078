// Eight lanes of single precision or of 32-bit integers in one vector, and
// the helpers on them, which the plane shrinker's builds share: the plain
// one, cloned for each instruction set (vector_clones.h), and the one with
// AVX2 built on its own (planar_shrinker_avx2.cpp). Each file that includes
// this has its own copy (internal linkage), built for that file's
// instructions: a shared copy would let the linker pick the AVX2 one for a
// processor without it.
#pragma once

#include <cstdint>
#include <cstring>

#include "imaging/vector_clones.h"

namespace kesto::imaging {
namespace {  // one copy per file, see above

constexpr int LaneCount = 8;
using Lanes = float __attribute__((vector_size(LaneCount * sizeof(float))));
using IntLanes = std::int32_t __attribute__((vector_size(LaneCount * sizeof(std::int32_t))));

KESTO_INLINE void Load(Lanes& v, const float* in) { std::memcpy(&v, in, sizeof v); }

// Turns eight vectors of eight lanes around: lane j of vector i becomes
// lane i of vector j. Three rounds, pairing single lanes, then pairs, then
// halves; written out, so that everything stays in registers.
template <typename V>
KESTO_INLINE void Transpose(V (&v)[LaneCount]) {
  static_assert(LaneCount == 8);
  const V t0 = __builtin_shufflevector(v[0], v[1], 0, 8, 1, 9, 4, 12, 5, 13);
  const V t1 = __builtin_shufflevector(v[0], v[1], 2, 10, 3, 11, 6, 14, 7, 15);
  const V t2 = __builtin_shufflevector(v[2], v[3], 0, 8, 1, 9, 4, 12, 5, 13);
  const V t3 = __builtin_shufflevector(v[2], v[3], 2, 10, 3, 11, 6, 14, 7, 15);
  const V t4 = __builtin_shufflevector(v[4], v[5], 0, 8, 1, 9, 4, 12, 5, 13);
  const V t5 = __builtin_shufflevector(v[4], v[5], 2, 10, 3, 11, 6, 14, 7, 15);
  const V t6 = __builtin_shufflevector(v[6], v[7], 0, 8, 1, 9, 4, 12, 5, 13);
  const V t7 = __builtin_shufflevector(v[6], v[7], 2, 10, 3, 11, 6, 14, 7, 15);
  // uN holds lanes (c, c + 4) of four vectors: u0 c = 0, u1 c = 1, u2 c = 2,
  // u3 c = 3 for vectors 0-3, u4 to u7 the same for vectors 4-7.
  const V u0 = __builtin_shufflevector(t0, t2, 0, 1, 8, 9, 4, 5, 12, 13);
  const V u1 = __builtin_shufflevector(t0, t2, 2, 3, 10, 11, 6, 7, 14, 15);
  const V u2 = __builtin_shufflevector(t1, t3, 0, 1, 8, 9, 4, 5, 12, 13);
  const V u3 = __builtin_shufflevector(t1, t3, 2, 3, 10, 11, 6, 7, 14, 15);
  const V u4 = __builtin_shufflevector(t4, t6, 0, 1, 8, 9, 4, 5, 12, 13);
  const V u5 = __builtin_shufflevector(t4, t6, 2, 3, 10, 11, 6, 7, 14, 15);
  const V u6 = __builtin_shufflevector(t5, t7, 0, 1, 8, 9, 4, 5, 12, 13);
  const V u7 = __builtin_shufflevector(t5, t7, 2, 3, 10, 11, 6, 7, 14, 15);
  v[0] = __builtin_shufflevector(u0, u4, 0, 1, 2, 3, 8, 9, 10, 11);
  v[4] = __builtin_shufflevector(u0, u4, 4, 5, 6, 7, 12, 13, 14, 15);
  v[1] = __builtin_shufflevector(u1, u5, 0, 1, 2, 3, 8, 9, 10, 11);
  v[5] = __builtin_shufflevector(u1, u5, 4, 5, 6, 7, 12, 13, 14, 15);
  v[2] = __builtin_shufflevector(u2, u6, 0, 1, 2, 3, 8, 9, 10, 11);
  v[6] = __builtin_shufflevector(u2, u6, 4, 5, 6, 7, 12, 13, 14, 15);
  v[3] = __builtin_shufflevector(u3, u7, 0, 1, 2, 3, 8, 9, 10, 11);
  v[7] = __builtin_shufflevector(u3, u7, 4, 5, 6, 7, 12, 13, 14, 15);
}

}  // namespace
}  // namespace kesto::imaging
