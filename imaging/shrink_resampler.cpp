#include "imaging/shrink_resampler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kesto::imaging {
namespace {

using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
using Bytes = std::uint8_t __attribute__((vector_size(4)));

Floats LoadFloats(const float* in) {
  Floats v;
  std::memcpy(&v, in, sizeof v);
  return v;
}

// The first three lanes of sum, rounded half up, as one target pixel: three
// colour bytes, and the opaque byte first or last when the pixel has one.
// The sums are averages of bytes, so they lie in [0, 255] and truncating
// sum + 0.5 rounds them.
template <int OpaqueAt>
void StorePixel(Floats sum, std::uint8_t* out) {
#if defined(__SSE2__)
  // Narrowed in the vector unit to one word whose byte i is lane i (x86 is
  // little-endian), and stored from a register: going through memory byte
  // by byte would stall on the word just written.
  __m128i lanes = _mm_cvttps_epi32(sum + 0.5f);
  lanes = _mm_packs_epi32(lanes, lanes);
  lanes = _mm_packus_epi16(lanes, lanes);
  const auto word = static_cast<std::uint32_t>(_mm_cvtsi128_si32(lanes));
  if constexpr (OpaqueAt == 3) {
    const std::uint32_t pixel = word | 0xFF000000u;
    std::memcpy(out, &pixel, 4);
  } else if constexpr (OpaqueAt == 0) {
    const std::uint32_t pixel = (word << 8) | 0xFFu;
    std::memcpy(out, &pixel, 4);
  } else {
    const auto low = static_cast<std::uint16_t>(word);
    std::memcpy(out, &low, 2);
    out[2] = static_cast<std::uint8_t>(word >> 16);
  }
#else
  const Bytes bytes = __builtin_convertvector(__builtin_convertvector(sum + 0.5f, Ints), Bytes);
  if constexpr (OpaqueAt == 0) {
    out[0] = 0xFF;
    std::memcpy(out + 1, &bytes, 3);
  } else {
    std::memcpy(out, &bytes, 3);
    if constexpr (OpaqueAt == 3) out[3] = 0xFF;
  }
#endif
}

}  // namespace

// The first source row of a target row sets the sums, so they are never
// cleared; the loops run over whole blocks of a known length, which the
// compiler turns into vector code.
void SumRowDown(const std::uint8_t* __restrict bytes, float weight, float* __restrict sums, std::size_t count,
                bool first) {
  constexpr std::size_t Block = AreaResampler::Block;
  for (std::size_t i = 0; i < count; i += Block) {
    if (first) {
      for (std::size_t k = 0; k < Block; ++k) sums[i + k] = static_cast<float>(bytes[i + k]) * weight;
    } else {
      for (std::size_t k = 0; k < Block; ++k) sums[i + k] += static_cast<float>(bytes[i + k]) * weight;
    }
  }
}

ColourOrder ColourOrderOf(PixelLayout layout) {
  const PixelPlaces places = PlacesOf(layout);
  return places.blue < places.red ? ColourOrder::Bgr : ColourOrder::Rgb;
}

void ShrinkResampler::Start(int srcWidth, int srcHeight, const RgbView& target) {
  target_ = target;
  const PixelPlaces places = PlacesOf(target.layout);
  opaqueAt_ = places.opaque;
  srcHeight_ = static_cast<std::uint64_t>(srcHeight);
  position_ = 0;
  rowsWritten_ = 0;
  const auto width = static_cast<std::uint32_t>(srcWidth);
  across_.Build(width, static_cast<std::uint32_t>(target.width));
  acrossWeights_.clear();
  for (const AreaOverlaps::Segment& segment : across_.segments) {
    acrossWeights_.push_back(static_cast<float>(segment.weight) / static_cast<float>(width));
  }
  const std::uint32_t widest = across_.Widest();
  taps_ = widest <= MaxTaps ? static_cast<int>(widest) : 0;
  tapsOf_.clear();
  if (taps_ > 0) {
    const auto& segments = across_.segments;
    const auto& firstSegment = across_.firstSegment;
    for (std::size_t x = 0; x + 1 < firstSegment.size(); ++x) {
      const std::uint32_t first = std::min(segments[firstSegment[x]].src, width - widest);
      Taps taps{first, {}};
      for (std::uint32_t s = firstSegment[x]; s < firstSegment[x + 1]; ++s) {
        taps.weight[segments[s].src - first] = acrossWeights_[s];
      }
      tapsOf_.push_back(taps);
    }
  }
  values_ = AreaResampler::PaddedValues(srcWidth);
  // One value more than the rows fill: a pixel is read as four lanes.
  columnSums_.assign(values_ + 1, 0.0f);
}

void ShrinkResampler::AddRow(const std::uint8_t* pixels) {
  // As AreaResampler::AddRow: this source row spans [position_, end)
  // vertically, and each target row is srcHeight_ long.
  const std::uint64_t end = position_ + static_cast<std::uint64_t>(target_.height);
  while (position_ < end) {
    const std::uint64_t rowStart = position_ / srcHeight_ * srcHeight_;
    const std::uint64_t rowEnd = rowStart + srcHeight_;
    const std::uint64_t stop = std::min(end, rowEnd);
    SumRowDown(pixels, static_cast<float>(stop - position_) / static_cast<float>(srcHeight_), columnSums_.data(),
               values_, position_ == rowStart);
    position_ = stop;
    if (stop == rowEnd) EmitRow();
  }
}

void ShrinkResampler::EmitRow() {
  std::uint8_t* out = target_.pixels + static_cast<std::ptrdiff_t>(rowsWritten_) * target_.stride;
  const auto across = [&]<int OpaqueAt>() {
    switch (taps_) {
      case 1: SumAcrossFewTaps<1, OpaqueAt>(out); break;
      case 2: SumAcrossFewTaps<2, OpaqueAt>(out); break;
      case 3: SumAcrossFewTaps<3, OpaqueAt>(out); break;
      case 4: SumAcrossFewTaps<4, OpaqueAt>(out); break;
      default: SumAcrossAnyWidth<OpaqueAt>(out); break;
    }
  };
  if (opaqueAt_ == 3) {
    across.template operator()<3>();
  } else if (opaqueAt_ == 0) {
    across.template operator()<0>();
  } else {
    across.template operator()<-1>();
  }
  ++rowsWritten_;
}

// The three colours of a tap are summed as one vector of four lanes; the
// fourth, the next pixel's first colour, is read and dropped.
template <int TapCount, int OpaqueAt>
void ShrinkResampler::SumAcrossFewTaps(std::uint8_t* out) const {
  const float* sums = columnSums_.data();
  const int bytes = OpaqueAt < 0 ? 3 : 4;
  for (const Taps& taps : tapsOf_) {
    const float* in = sums + static_cast<std::size_t>(taps.first) * 3;
    Floats sum = LoadFloats(in) * taps.weight[0];
    for (int t = 1; t < TapCount; ++t) sum += LoadFloats(in + 3 * t) * taps.weight[t];
    StorePixel<OpaqueAt>(sum, out);
    out += bytes;
  }
}

template <int OpaqueAt>
void ShrinkResampler::SumAcrossAnyWidth(std::uint8_t* out) const {
  const float* sums = columnSums_.data();
  const auto& firstSegment = across_.firstSegment;
  const int bytes = OpaqueAt < 0 ? 3 : 4;
  for (std::size_t x = 0; x + 1 < firstSegment.size(); ++x, out += bytes) {
    Floats sum{};
    for (std::uint32_t s = firstSegment[x]; s < firstSegment[x + 1]; ++s) {
      sum += LoadFloats(sums + static_cast<std::size_t>(across_.segments[s].src) * 3) * acrossWeights_[s];
    }
    StorePixel<OpaqueAt>(sum, out);
  }
}

}  // namespace kesto::imaging
