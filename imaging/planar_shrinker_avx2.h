// The entry points of the plane shrinker's 16-bit sums with AVX2
// (planar_shrinker_avx2.cpp), for the shrinker alone; built only on x86-64
// with GCC or Clang, where KESTO_AVX2_SUMS is set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/area_resampler.h"

namespace kesto::imaging::avx2 {

// Target rows done together, one in each 16-bit lane.
constexpr int WideLaneCount = 16;

// The batch's rows of one plane averaged down and turned around in one pass:
// lane k sums rows[k * taps + t], weighted by the broadcast weights
// weights[(k * taps + t) * WideLaneCount], for t below used[k], sixteen
// samples at a time, into lanes. samples is a whole number of vectors.
void SumDownWide(const std::uint8_t* const* rows, const std::uint16_t* weights, int taps, const int* used,
                 std::size_t samples, std::uint16_t* lanes);

// One plane's weights across: for target column x, count weights in 1/65536
// from weights[x * count] on, for the lanes from first[x] on.
struct WideAcross {
  const std::uint16_t* lanes;
  int count;
  const int* first;
  const std::uint16_t* weights;
};

// Averages the batch's rows across, converts them to RGB with libjpeg's
// factors and stores rowCount of them.
void WriteWideBatch(const WideAcross* planes, int planeCount, std::uint8_t* const* rows, int rowCount, int width,
                    PixelPlaces places);

}  // namespace kesto::imaging::avx2
