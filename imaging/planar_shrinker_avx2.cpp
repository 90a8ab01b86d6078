// The plane shrinker's 16-bit sums with AVX2 (planar_shrinker.h), built on
// their own with the processor's AVX2 instructions allowed. The shrinker
// calls them only where BestVectorUnit finds AVX2. Whatever is defined here
// stays in this file (an unnamed namespace, or the two entry points): an
// inline function shared with other files, one of the standard library's
// templates too, could be taken from here by the linker for every caller,
// AVX2 instructions and all.
#include "imaging/planar_shrinker_avx2.h"

#include <immintrin.h>

#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/lanes.h"

#ifndef __AVX2__
#error "planar_shrinker_avx2.cpp is built with AVX2 (-mavx2)"
#endif

namespace kesto::imaging::avx2 {
namespace {

// The 16-bit build. A sample is held in 1/256 of a level (at most 65,280), a
// weight in 1/65536; a weighted sample is the high half of their product, so
// the weights of one target pixel, which add up to one, never overflow the
// sum.
KESTO_INLINE __m256i Broadcast(std::uint16_t value) {
  return _mm256_set1_epi16(static_cast<short>(value));
}

// Sixteen bytes as sixteen samples in 1/256 of a level.
KESTO_INLINE __m256i Widen(const std::uint8_t* in) {
  return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))), 8);
}

// One 8x8 turn of 16-bit values in each half of eight vectors: afterwards
// vector j holds, in its low half, lane j of the inputs' low halves and, in
// its high half, lane j of their high halves. Written out, so that
// everything stays in registers.
KESTO_INLINE void TurnHalves(__m256i (&v)[8]) {
  // Lanes 0-3 (a0) and 4-7 (a1) of v0 and v1 interleaved, and so on.
  const __m256i a0 = _mm256_unpacklo_epi16(v[0], v[1]);
  const __m256i a1 = _mm256_unpackhi_epi16(v[0], v[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(v[2], v[3]);
  const __m256i a3 = _mm256_unpackhi_epi16(v[2], v[3]);
  const __m256i a4 = _mm256_unpacklo_epi16(v[4], v[5]);
  const __m256i a5 = _mm256_unpackhi_epi16(v[4], v[5]);
  const __m256i a6 = _mm256_unpacklo_epi16(v[6], v[7]);
  const __m256i a7 = _mm256_unpackhi_epi16(v[6], v[7]);
  // Lanes 0 and 1 (b0), 2 and 3, 4 and 5, 6 and 7 (b3) of v0-v3; b4-b7 of v4-v7.
  const __m256i b0 = _mm256_unpacklo_epi32(a0, a2);
  const __m256i b1 = _mm256_unpackhi_epi32(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi32(a1, a3);
  const __m256i b3 = _mm256_unpackhi_epi32(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi32(a4, a6);
  const __m256i b5 = _mm256_unpackhi_epi32(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi32(a5, a7);
  const __m256i b7 = _mm256_unpackhi_epi32(a5, a7);
  v[0] = _mm256_unpacklo_epi64(b0, b4);
  v[1] = _mm256_unpackhi_epi64(b0, b4);
  v[2] = _mm256_unpacklo_epi64(b1, b5);
  v[3] = _mm256_unpackhi_epi64(b1, b5);
  v[4] = _mm256_unpacklo_epi64(b2, b6);
  v[5] = _mm256_unpackhi_epi64(b2, b6);
  v[6] = _mm256_unpacklo_epi64(b3, b7);
  v[7] = _mm256_unpackhi_epi64(b3, b7);
}

// Sixteen samples of one target row: taps rows weighted by their broadcast
// weights. TapCount taps when known, else taps.
template <int TapCount>
KESTO_INLINE __m256i SumRowsDown(const std::uint8_t* const* in, const __m256i* weights, std::size_t x,
                                            int taps) {
  if constexpr (TapCount > 0) taps = TapCount;
  __m256i sum = _mm256_mulhi_epu16(Widen(in[0] + x), _mm256_loadu_si256(weights));
  for (int t = 1; t < taps; ++t) {
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(Widen(in[t] + x), _mm256_loadu_si256(weights + t)));
  }
  return sum;
}


// One plane's weights across, count taps at a time: Count when known.
template <int Count = 0>
KESTO_INLINE __m256i SumCounted(const WideAcross& plane, int x) {
  const int taps = Count > 0 ? Count : plane.count;
  const auto* in =
      reinterpret_cast<const __m256i*>(plane.lanes + static_cast<std::ptrdiff_t>(plane.first[x]) * WideLaneCount);
  const std::uint16_t* w = plane.weights + static_cast<std::ptrdiff_t>(x) * plane.count;
  __m256i sum = _mm256_mulhi_epu16(_mm256_loadu_si256(in), Broadcast(w[0]));
  for (int t = 1; t < taps; ++t) {
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(_mm256_loadu_si256(in + t), Broadcast(w[t])));
  }
  return sum;
}

// Target column x of the batch's rows, in 1/128 of a level.
KESTO_INLINE __m256i SumAcross(const WideAcross& plane, int x) {
  __m256i sum;
  switch (plane.count) {
    case 3:
      sum = SumCounted<3>(plane, x);
      break;
    case 4:
      sum = SumCounted<4>(plane, x);
      break;
    default:
      sum = SumCounted(plane, x);
  }
  return _mm256_srli_epi16(sum, 1);
}

// A colour in 1/128 of a level, rounded half up and kept to a byte's range.
KESTO_INLINE __m256i WideToByte(__m256i value) {
  const __m256i rounded = _mm256_srai_epi16(_mm256_adds_epi16(value, Broadcast(64)), 7);
  return _mm256_min_epi16(_mm256_max_epi16(rounded, _mm256_setzero_si256()), Broadcast(255));
}

// A product with a factor below one, in 1/32768.
KESTO_INLINE __m256i Times(__m256i value, double factor) {
  const auto fixed = static_cast<short>(std::lround(factor * 32768.0));
  return _mm256_mulhrs_epi16(value, _mm256_set1_epi16(fixed));
}

struct WideColours {
  __m256i red, green, blue;
};

// Target column x of the batch's rows, averaged across and converted with
// libjpeg's factors. Each colour's part from the differences (at most 1.772
// times 128 levels) fits 16 bits; added to the luma it may not, and
// saturates, which the byte's limits take as they would the true value.
KESTO_INLINE void ColumnColoursWide(WideColours& c, const WideAcross* planes, int planeCount, int x) {
  const __m256i luma = SumAcross(planes[0], x);
  if (planeCount == 1) {
    c.red = c.green = c.blue = WideToByte(luma);
    return;
  }
  const __m256i centre = Broadcast(128 * 128);
  const __m256i cb = _mm256_sub_epi16(SumAcross(planes[1], x), centre);
  const __m256i cr = _mm256_sub_epi16(SumAcross(planes[2], x), centre);
  const __m256i red = _mm256_add_epi16(cr, Times(cr, 0.402));
  const __m256i green = _mm256_add_epi16(Times(cb, -0.344136), Times(cr, -0.714136));
  const __m256i blue = _mm256_add_epi16(cb, Times(cb, 0.772));
  c.red = WideToByte(_mm256_adds_epi16(luma, red));
  c.green = WideToByte(_mm256_adds_epi16(luma, green));
  c.blue = WideToByte(_mm256_adds_epi16(luma, blue));
}

}  // namespace

// Each lane's count is the same all along the row, so the switch on it is
// foreseen.
void SumDownWide(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, const int* used,
                 std::size_t samples, std::uint16_t* lanes) {
  const auto* w = reinterpret_cast<const __m256i*>(weights);
  for (std::size_t x = 0; x < samples; x += WideLaneCount) {
    // Rows 0-7, then 8-15: after the turn, vector j holds sample j of the
    // eight rows in its low half and sample j + 8 in its high half.
    for (int group = 0; group < WideLaneCount; group += 8) {
      __m256i v[8];
#pragma GCC unroll 8
      for (int k = 0; k < 8; ++k) {
        const int lane = group + k;
        const std::uint8_t* const* in = rows + lane * taps;
        const __m256i* laneWeights = w + lane * taps;
        switch (used[lane]) {
          case 2:
            v[k] = SumRowsDown<2>(in, laneWeights, x, 2);
            break;
          case 3:
            v[k] = SumRowsDown<3>(in, laneWeights, x, 3);
            break;
          default:
            v[k] = SumRowsDown<0>(in, laneWeights, x, used[lane]);
        }
      }
      TurnHalves(v);
      std::uint16_t* out = lanes + x * WideLaneCount + group;
#pragma GCC unroll 8
      for (int j = 0; j < 8; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + j * WideLaneCount), _mm256_castsi256_si128(v[j]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j + 8) * WideLaneCount), _mm256_extracti128_si256(v[j], 1));
      }
    }
  }
}

void WriteWideBatch(const WideAcross* planes, int planeCount, std::uint8_t* const* rows, int rowCount, int width,
                    PixelPlaces places) {
  int x = 0;
  if (places.bytes == 4 && std::endian::native == std::endian::little) {
    // Eight columns at a time: each column's sixteen pixels as 32-bit words
    // (rows 0-7 and 8-15 apart), turned around into eight pixels of a row.
    // A pixel's bytes 0 and 1 are one 16-bit half, 2 and 3 the other.
    __m256i opaqueHalves[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    if (places.opaque >= 0) {
      opaqueHalves[places.opaque / 2] = Broadcast(static_cast<std::uint16_t>(0xFF << (8 * (places.opaque % 2))));
    }
    const auto place = [](__m256i& low, __m256i& high, __m256i channel, int at) {
      const __m256i shifted = _mm256_sll_epi16(channel, _mm_cvtsi32_si128(8 * (at % 2)));
      if (at < 2) {
        low = _mm256_or_si256(low, shifted);
      } else {
        high = _mm256_or_si256(high, shifted);
      }
    };
    for (; x + 8 <= width; x += 8) {
      IntLanes top[8], bottom[8];
      for (int i = 0; i < 8; ++i) {
        WideColours c;
        ColumnColoursWide(c, planes, planeCount, x + i);
        __m256i low = opaqueHalves[0];
        __m256i high = opaqueHalves[1];
        place(low, high, c.red, places.red);
        place(low, high, c.green, places.green);
        place(low, high, c.blue, places.blue);
        // In each half: rows 0-3 (8-11) and rows 4-7 (12-15).
        const __m256i first = _mm256_unpacklo_epi16(low, high);
        const __m256i second = _mm256_unpackhi_epi16(low, high);
        const __m256i upper = _mm256_permute2x128_si256(first, second, 0x20);
        const __m256i lower = _mm256_permute2x128_si256(first, second, 0x31);
        std::memcpy(&top[i], &upper, sizeof upper);
        std::memcpy(&bottom[i], &lower, sizeof lower);
      }
      Transpose(top);
      Transpose(bottom);
      for (int lane = 0; lane < rowCount; ++lane) {
        std::memcpy(rows[lane] + 4 * x, lane < 8 ? &top[lane] : &bottom[lane - 8], sizeof(IntLanes));
      }
    }
  }
  for (; x < width; ++x) {
    WideColours c;
    ColumnColoursWide(c, planes, planeCount, x);
    std::uint16_t red[WideLaneCount], green[WideLaneCount], blue[WideLaneCount];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(red), c.red);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(green), c.green);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(blue), c.blue);
    for (int lane = 0; lane < rowCount; ++lane) {
      std::uint8_t* out = rows[lane] + static_cast<std::ptrdiff_t>(x) * places.bytes;
      out[places.red] = static_cast<std::uint8_t>(red[lane]);
      out[places.green] = static_cast<std::uint8_t>(green[lane]);
      out[places.blue] = static_cast<std::uint8_t>(blue[lane]);
      if (places.opaque >= 0) out[places.opaque] = 0xFF;
    }
  }
}

}  // namespace kesto::imaging::avx2
