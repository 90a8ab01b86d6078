#include "imaging/planar_shrinker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/area_resampler.h"
#include "imaging/shrink_resampler.h"
#include "imaging/vector_clones.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KESTO_AVX2_SUMS 1
#endif

namespace kesto::imaging {
namespace {

constexpr int LaneCount = PlanarShrinker::LaneCount;
using Lanes = float __attribute__((vector_size(LaneCount * sizeof(float))));
using IntLanes = std::int32_t __attribute__((vector_size(LaneCount * sizeof(std::int32_t))));

KESTO_INLINE void Load(Lanes& v, const float* in) { std::memcpy(&v, in, sizeof v); }

// Rounded half up and kept to a byte's range, in 32-bit lanes. Truncation
// rounds half up for every value that stays a byte, and the integer limits
// are single instructions where float ones are not.
KESTO_INLINE void ToByte(IntLanes& out, const Lanes& value) {
  IntLanes v = __builtin_convertvector(value + 0.5f, IntLanes);
  v = v < 0 ? IntLanes{} : v;
  out = v > 255 ? IntLanes{} + 255 : v;
}

// The sum of one plane's samples, weighted for target column x, for the
// batch's rows at once. Count taps when known, else count.
template <int Count = 0>
KESTO_INLINE void SumAcross(Lanes& sum, const float* lanes, int count, int first, const float* weights) {
  if constexpr (Count > 0) count = Count;
  const float* in = lanes + static_cast<std::ptrdiff_t>(first) * LaneCount;
  Lanes v;
  Load(v, in);
  sum = v * weights[0];
  for (int t = 1; t < count; ++t) {
    Load(v, in + t * LaneCount);
    sum += v * weights[t];
  }
}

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

// The batch's rows of one plane, averaged down, sample by sample, one row
// in each lane; samples is a whole number of vectors.
KESTO_VECTOR_CLONES void Interleave(const float* const* rows, std::size_t samples, float* lanes) {
  for (std::size_t x = 0; x < samples; x += LaneCount) {
    Lanes v[LaneCount];
    Load(v[0], rows[0] + x);
    Load(v[1], rows[1] + x);
    Load(v[2], rows[2] + x);
    Load(v[3], rows[3] + x);
    Load(v[4], rows[4] + x);
    Load(v[5], rows[5] + x);
    Load(v[6], rows[6] + x);
    Load(v[7], rows[7] + x);
    Transpose(v);
    std::memcpy(lanes + x * LaneCount, v, sizeof v);
  }
}

#if KESTO_AVX2_SUMS
// The 16-bit build. A sample is held in 1/256 of a level (at most 65,280), a
// weight in 1/65536; a weighted sample is the high half of their product, so
// the weights of one target pixel, which add up to one, never overflow the
// sum.
#define KESTO_AVX2 __attribute__((target("avx2")))
constexpr int WideLaneCount = PlanarShrinker::WideLaneCount;

KESTO_INLINE KESTO_AVX2 __m256i Broadcast(std::uint16_t value) {
  return _mm256_set1_epi16(static_cast<short>(value));
}

// Sixteen bytes as sixteen samples in 1/256 of a level.
KESTO_INLINE KESTO_AVX2 __m256i Widen(const std::uint8_t* in) {
  return _mm256_slli_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))), 8);
}

// One 8x8 turn of 16-bit values in each half of eight vectors: afterwards
// vector j holds, in its low half, lane j of the inputs' low halves and, in
// its high half, lane j of their high halves. Written out, so that
// everything stays in registers.
KESTO_INLINE KESTO_AVX2 void TurnHalves(__m256i (&v)[8]) {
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
KESTO_INLINE KESTO_AVX2 __m256i SumRowsDown(const std::uint8_t* const* in, const __m256i* weights, std::size_t x,
                                            int taps) {
  if constexpr (TapCount > 0) taps = TapCount;
  __m256i sum = _mm256_mulhi_epu16(Widen(in[0] + x), _mm256_loadu_si256(weights));
  for (int t = 1; t < taps; ++t) {
    sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(Widen(in[t] + x), _mm256_loadu_si256(weights + t)));
  }
  return sum;
}

// The batch's rows of one plane averaged down and turned around in one pass:
// lane k sums rows[k * taps + t], weighted by the broadcast weights
// weights[(k * taps + t) * WideLaneCount], for t below used[k], sixteen samples
// at a time. samples is a whole number of vectors. Each lane's count is the
// same all along the row, so the switch on it is foreseen.
KESTO_AVX2 void SumDownWide(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, const int* used,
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

// One plane's weights across for the 16-bit build.
struct WideAcross {
  const std::uint16_t* lanes;
  int count;
  const int* first;
  const std::uint16_t* weights;

  template <int Count = 0>
  KESTO_INLINE KESTO_AVX2 __m256i SumCounted(int x) const {
    const int taps = Count > 0 ? Count : count;
    const auto* in = reinterpret_cast<const __m256i*>(lanes + static_cast<std::ptrdiff_t>(first[x]) * WideLaneCount);
    const std::uint16_t* w = weights + static_cast<std::ptrdiff_t>(x) * count;
    __m256i sum = _mm256_mulhi_epu16(_mm256_loadu_si256(in), Broadcast(w[0]));
    for (int t = 1; t < taps; ++t) {
      sum = _mm256_add_epi16(sum, _mm256_mulhi_epu16(_mm256_loadu_si256(in + t), Broadcast(w[t])));
    }
    return sum;
  }

  // Target column x of the batch's rows, in 1/128 of a level.
  KESTO_INLINE KESTO_AVX2 __m256i Sum(int x) const {
    __m256i sum;
    switch (count) {
      case 3:
        sum = SumCounted<3>(x);
        break;
      case 4:
        sum = SumCounted<4>(x);
        break;
      default:
        sum = SumCounted(x);
    }
    return _mm256_srli_epi16(sum, 1);
  }
};

// A colour in 1/128 of a level, rounded half up and kept to a byte's range.
KESTO_INLINE KESTO_AVX2 __m256i WideToByte(__m256i value) {
  const __m256i rounded = _mm256_srai_epi16(_mm256_adds_epi16(value, Broadcast(64)), 7);
  return _mm256_min_epi16(_mm256_max_epi16(rounded, _mm256_setzero_si256()), Broadcast(255));
}

// A product with a factor below one, in 1/32768.
KESTO_INLINE KESTO_AVX2 __m256i Times(__m256i value, double factor) {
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
KESTO_INLINE KESTO_AVX2 void ColumnColoursWide(WideColours& c, const WideAcross* planes, int planeCount, int x) {
  const __m256i luma = planes[0].Sum(x);
  if (planeCount == 1) {
    c.red = c.green = c.blue = WideToByte(luma);
    return;
  }
  const __m256i centre = Broadcast(128 * 128);
  const __m256i cb = _mm256_sub_epi16(planes[1].Sum(x), centre);
  const __m256i cr = _mm256_sub_epi16(planes[2].Sum(x), centre);
  const __m256i red = _mm256_add_epi16(cr, Times(cr, 0.402));
  const __m256i green = _mm256_add_epi16(Times(cb, -0.344136), Times(cr, -0.714136));
  const __m256i blue = _mm256_add_epi16(cb, Times(cb, 0.772));
  c.red = WideToByte(_mm256_adds_epi16(luma, red));
  c.green = WideToByte(_mm256_adds_epi16(luma, green));
  c.blue = WideToByte(_mm256_adds_epi16(luma, blue));
}

// Averages the batch's rows across, converts them and stores them.
KESTO_AVX2 void WriteWideBatch(const WideAcross* planes, int planeCount, std::uint8_t* const* rows, int rowCount,
                               int width, PixelPlaces places) {
  int x = 0;
  if (places.bytes == 4 && std::endian::native == std::endian::little) {
    // Eight columns at a time: each column's sixteen pixels as 32-bit words
    // (rows 0-7 and 8-15 apart), turned around into eight pixels of a row.
    // A pixel's bytes 0 and 1 are one 16-bit half, 2 and 3 the other.
    __m256i opaqueHalves[2] = {_mm256_setzero_si256(), _mm256_setzero_si256()};
    if (places.opaque >= 0) {
      opaqueHalves[places.opaque / 2] = Broadcast(static_cast<std::uint16_t>(0xFF << (8 * (places.opaque % 2))));
    }
    const auto place = [](__m256i& low, __m256i& high, __m256i channel, int at) KESTO_AVX2 {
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
#endif

// One plane's weights across, as the batch needs them. Every column sums as
// many taps as the widest takes: the same count all along is cheaper than a
// branch on each column's own.
struct AcrossPlane {
  const float* lanes;
  int count;
  const int* first;
  const float* weights;

  KESTO_INLINE void Sum(Lanes& sum, int x) const {
    const float* w = weights + static_cast<std::ptrdiff_t>(x) * count;
    // The counts of the usual sizes, unrolled; any other count loops.
    switch (count) {
      case 3:
        SumAcross<3>(sum, lanes, count, first[x], w);
        break;
      case 4:
        SumAcross<4>(sum, lanes, count, first[x], w);
        break;
      default:
        SumAcross(sum, lanes, count, first[x], w);
    }
  }
};

struct RgbLanes {
  IntLanes red, green, blue;
};

// Target column x of the batch's rows, averaged across and converted.
KESTO_INLINE void ColumnColours(RgbLanes& c, const AcrossPlane* planes, int planeCount, int x) {
  Lanes luma;
  planes[0].Sum(luma, x);
  if (planeCount == 1) {
    ToByte(c.red, luma);
    c.green = c.blue = c.red;
    return;
  }
  // libjpeg's conversion from its colour differences, centred on 128.
  Lanes cb, cr;
  planes[1].Sum(cb, x);
  planes[2].Sum(cr, x);
  cb -= 128.0f;
  cr -= 128.0f;
  ToByte(c.red, luma + 1.402f * cr);
  ToByte(c.green, luma - 0.344136f * cb - 0.714136f * cr);
  ToByte(c.blue, luma + 1.772f * cb);
}

// Averages the batch's rows across, converts them to RGB and stores them.
KESTO_VECTOR_CLONES void WriteBatch(const AcrossPlane* planes, int planeCount, std::uint8_t* const* rows, int rowCount,
                                    int width, PixelPlaces places) {
  int x = 0;
  if (places.bytes == 4 && std::endian::native == std::endian::little) {
    // Whole 32-bit pixels, whose bytes in memory order are the places on a
    // little-endian machine: eight columns of eight rows are turned around
    // and stored a row at a time.
    for (; x + LaneCount <= width; x += LaneCount) {
      IntLanes words[LaneCount];
      for (int i = 0; i < LaneCount; ++i) {
        RgbLanes c;
        ColumnColours(c, planes, planeCount, x + i);
        words[i] = c.red << (8 * places.red) | c.green << (8 * places.green) | c.blue << (8 * places.blue) |
                   (IntLanes{} + 0xFF) << (8 * places.opaque);
      }
      Transpose(words);
      for (int lane = 0; lane < rowCount; ++lane) std::memcpy(rows[lane] + 4 * x, &words[lane], sizeof(IntLanes));
    }
  }
  for (; x < width; ++x) {
    RgbLanes c;
    ColumnColours(c, planes, planeCount, x);
    for (int lane = 0; lane < rowCount; ++lane) {
      std::uint8_t* out = rows[lane] + static_cast<std::ptrdiff_t>(x) * places.bytes;
      out[places.red] = static_cast<std::uint8_t>(c.red[lane]);
      out[places.green] = static_cast<std::uint8_t>(c.green[lane]);
      out[places.blue] = static_cast<std::uint8_t>(c.blue[lane]);
      if (places.opaque >= 0) out[places.opaque] = 0xFF;
    }
  }
}

}  // namespace

PlanarShrinker::VectorUnit PlanarShrinker::BestVectorUnit() {
#if KESTO_AVX2_SUMS
  if (__builtin_cpu_supports("avx2")) return VectorUnit::Avx2;
#endif
  return VectorUnit::Plain;
}

bool PlanarShrinker::Takes(int width, int height, const std::vector<PlaneShape>& planes, const RgbView& target) {
  if (planes.size() != 1 && planes.size() != 3) return false;
  if (width <= target.width || height <= target.height) return false;
  if (planes[0].factorX != 1 || planes[0].factorY != 1) return false;
  return std::all_of(planes.begin(), planes.end(), [](const PlaneShape& p) {
    return (p.factorX == 1 || p.factorX == 2) && (p.factorY == 1 || p.factorY == 2) && p.width > 0 && p.height > 0 &&
           p.bufferWidth >= p.width && p.bufferRows >= p.height;
  });
}

// Target index x covers picture pixels with the area average's weights. A
// plane at full size takes those pixels' samples; a plane at half size is
// first upsampled as libjpeg does it: each picture pixel is 3/4 of its own
// sample and 1/4 of the neighbour on its side (the edge sample itself at
// the edges), so each weight splits between two samples.
PlanarShrinker::Taps PlanarShrinker::BuildTaps(int pictureSize, int targetSize, int planeSize, int factor) {
  AreaOverlaps overlaps;
  overlaps.Build(static_cast<std::uint32_t>(pictureSize), static_cast<std::uint32_t>(targetSize));
  std::vector<std::vector<std::pair<int, float>>> lists(static_cast<std::size_t>(targetSize));
  for (std::size_t x = 0; x < lists.size(); ++x) {
    auto& list = lists[x];
    const auto add = [&](int sample, float weight) {
      sample = std::clamp(sample, 0, planeSize - 1);
      for (auto& [s, w] : list) {
        if (s == sample) {
          w += weight;
          return;
        }
      }
      list.emplace_back(sample, weight);
    };
    for (std::uint32_t s = overlaps.firstSegment[x]; s < overlaps.firstSegment[x + 1]; ++s) {
      const auto pixel = static_cast<int>(overlaps.segments[s].src);
      const float weight = static_cast<float>(overlaps.segments[s].weight) / static_cast<float>(pictureSize);
      if (factor == 1) {
        add(pixel, weight);
      } else {
        const int own = pixel / 2;
        add(own, weight * 0.75f);
        add(pixel % 2 == 0 ? own - 1 : own + 1, weight * 0.25f);
      }
    }
  }
  // Every target index gets as many taps as the widest needs, from the
  // first sample it takes, moved back where that would run past the edge.
  std::vector<std::pair<int, int>> spans;
  Taps taps;
  for (const auto& list : lists) {
    const auto [low, high] = std::minmax_element(list.begin(), list.end());
    spans.emplace_back(low->first, high->first);
    taps.count = std::max(taps.count, high->first - low->first + 1);
  }
  for (std::size_t x = 0; x < lists.size(); ++x) {
    const int first = std::max(0, std::min(spans[x].first, planeSize - taps.count));
    taps.first.push_back(first);
    taps.last.push_back(spans[x].second);
    const std::size_t base = taps.weights.size();
    taps.weights.resize(base + static_cast<std::size_t>(taps.count), 0.0f);
    for (const auto& [sample, weight] : lists[x]) {
      taps.weights[base + static_cast<std::size_t>(sample - first)] += weight;
    }
  }
  // A weight is below one where the target is smaller, so 1/65536 parts
  // fit 16 bits.
  for (const float weight : taps.weights) {
    taps.fixedWeights.push_back(static_cast<std::uint16_t>(std::min(65535.0f, std::round(weight * 65536.0f))));
  }
  return taps;
}

void PlanarShrinker::Start(int width, int height, const std::vector<PlaneShape>& planes, const RgbView& target) {
  const bool sameSizes = width == width_ && height == height_ && target.width == target_.width &&
                         target.height == target_.height && planes.size() == planes_.size() &&
                         std::equal(planes.begin(), planes.end(), planes_.begin(),
                                    [](const PlaneShape& shape, const Plane& plane) { return shape == plane.shape; });
  target_ = target;
  rowsWritten_ = 0;
  // Frame after frame of a recording has the same sizes: the weights and
  // the buffers stay.
  if (sameSizes) return;
  width_ = width;
  height_ = height;
  planes_.resize(planes.size());
  std::size_t widest = 0;
  for (std::size_t p = 0; p < planes.size(); ++p) {
    Plane& plane = planes_[p];
    const PlaneShape& shape = planes[p];
    plane.shape = shape;
    constexpr auto Block = static_cast<int>(AreaResampler::Block);
    plane.stride = static_cast<std::size_t>((shape.bufferWidth + Block - 1) / Block * Block);
    plane.bytes.resize(plane.stride * static_cast<std::size_t>(shape.bufferRows));
    plane.down = BuildTaps(height, target.height, shape.height, shape.factorY);
    plane.across = BuildTaps(width, target.width, shape.width, shape.factorX);
    // Room for the taps of the last column even where they run past the
    // plane's edge (their weights are zero, their values must be numbers).
    const std::size_t samples = std::max<std::size_t>(plane.stride, static_cast<std::size_t>(plane.across.count));
    if (unit_ == VectorUnit::Avx2) {
      plane.wideLanes.assign(samples * WideLaneCount, 0);
    } else {
      plane.lanes.assign(samples * LaneCount, 0.0f);
    }
    widest = std::max(widest, plane.stride);
  }
  if (unit_ == VectorUnit::Avx2) {
    std::size_t taps = 0;
    for (const Plane& plane : planes_) taps = std::max(taps, static_cast<std::size_t>(plane.down.count));
    downRows_.resize(taps * WideLaneCount);
    downWeights_.resize(taps * WideLaneCount * WideLaneCount);
  } else {
    for (auto& column : columns_) column.assign(widest, 0.0f);
  }
}

void PlanarShrinker::Decoded(int pictureRows) {
  const bool all = pictureRows >= height_;
  const auto ready = [&](int row) {
    for (const Plane& plane : planes_) {
      const int done = all ? plane.shape.height : pictureRows / plane.shape.factorY;
      if (plane.down.last[static_cast<std::size_t>(row)] >= done) return false;
    }
    return true;
  };
  while (rowsWritten_ < target_.height) {
    const int left = std::min(BatchRows(), target_.height - rowsWritten_);
    int count = 0;
    while (count < left && ready(rowsWritten_ + count)) ++count;
    // Rows go in whole batches, but for the last one.
    if (count < left || count == 0) return;
    EmitBatch(rowsWritten_, count);
    rowsWritten_ += count;
  }
}

void PlanarShrinker::EmitBatch(int firstRow, int count) {
  if (unit_ == VectorUnit::Avx2) {
    EmitWideBatch(firstRow, count);
    return;
  }
  AcrossPlane across[MaxPlanes];
  for (std::size_t p = 0; p < planes_.size(); ++p) {
    Plane& plane = planes_[p];
    SumDownBatch(plane, static_cast<int>(p), firstRow, count);
    across[p] = {plane.lanes.data(), plane.across.count, plane.across.first.data(), plane.across.weights.data()};
  }
  std::uint8_t* rows[LaneCount];
  for (int lane = 0; lane < count; ++lane) {
    rows[lane] = target_.pixels + static_cast<std::ptrdiff_t>(firstRow + lane) * target_.stride;
  }
  WriteBatch(across, static_cast<int>(planes_.size()), rows, count, target_.width, PlacesOf(target_.layout));
}

void PlanarShrinker::SumDownBatch(Plane& plane, int p, int firstRow, int count) {
  const Taps& down = plane.down;
  const float* columns[LaneCount];
  for (int lane = 0; lane < LaneCount; ++lane) {
    float* column = columns_[static_cast<std::size_t>(lane)].data();
    columns[lane] = column;
    if (lane >= count) {
      columns[lane] = columns[count - 1];
      continue;
    }
    const auto row = static_cast<std::size_t>(firstRow + lane);
    const float* weights = &down.weights[row * static_cast<std::size_t>(down.count)];
    bool first = true;
    for (int t = 0; t <= down.last[row] - down.first[row]; ++t) {
      if (weights[t] == 0.0f) continue;
      SumRowDown(Row(p, down.first[row] + t), weights[t], column, plane.stride, first);
      first = false;
    }
  }
  Interleave(columns, plane.stride, plane.lanes.data());
}

void PlanarShrinker::EmitWideBatch([[maybe_unused]] int firstRow, [[maybe_unused]] int count) {
#if KESTO_AVX2_SUMS
  WideAcross across[MaxPlanes];
  for (std::size_t p = 0; p < planes_.size(); ++p) {
    Plane& plane = planes_[p];
    const Taps& down = plane.down;
    const auto taps = static_cast<std::size_t>(down.count);
    int used[WideLaneCount];
    for (std::size_t lane = 0; lane < WideLaneCount; ++lane) {
      // Lanes past the batch's last row repeat it; they are never stored.
      const auto row = static_cast<std::size_t>(firstRow + std::min(static_cast<int>(lane), count - 1));
      used[lane] = down.last[row] - down.first[row] + 1;
      for (std::size_t t = 0; t < static_cast<std::size_t>(used[lane]); ++t) {
        downRows_[lane * taps + t] = Row(static_cast<int>(p), down.first[row] + static_cast<int>(t));
        std::fill_n(&downWeights_[(lane * taps + t) * WideLaneCount], WideLaneCount, down.fixedWeights[row * taps + t]);
      }
    }
    SumDownWide(downRows_.data(), downWeights_.data(), down.count, used, plane.stride, plane.wideLanes.data());
    across[p] = {plane.wideLanes.data(), plane.across.count, plane.across.first.data(),
                 plane.across.fixedWeights.data()};
  }
  std::uint8_t* rows[WideLaneCount];
  for (int lane = 0; lane < count; ++lane) {
    rows[lane] = target_.pixels + static_cast<std::ptrdiff_t>(firstRow + lane) * target_.stride;
  }
  WriteWideBatch(across, static_cast<int>(planes_.size()), rows, count, target_.width, PlacesOf(target_.layout));
#endif
}

}  // namespace kesto::imaging
