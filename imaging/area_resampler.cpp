#include "imaging/area_resampler.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kesto::imaging {
namespace {

// Pictures up to this many source pixels take the short path: 32-bit sums
// and a 48-bit reciprocal are exact there (see Divide).
constexpr std::uint64_t ShortPathMaxArea = std::uint64_t{1} << 20;

}  // namespace

PixelPlaces PlacesOf(PixelLayout layout) {
  if (layout == PixelLayout::Rgb888) return {3, 0, 1, 2, -1};
  // 0xFFRRGGBB in memory order.
  if constexpr (std::endian::native == std::endian::little) return {4, 2, 1, 0, 3};
  return {4, 1, 2, 3, 0};
}

void AreaResampler::Start(int srcWidth, int srcHeight, const RgbView& target) {
  target_ = target;
  places_ = PlacesOf(target.layout);
  srcHeight_ = static_cast<std::uint64_t>(srcHeight);
  area_ = static_cast<std::uint64_t>(srcWidth) * srcHeight_;
  position_ = 0;
  rowsWritten_ = 0;
  across_.Build(static_cast<std::uint32_t>(srcWidth), static_cast<std::uint32_t>(target.width));
  BuildTaps(static_cast<std::uint32_t>(srcWidth));
  reciprocal_ = taps_ > 0 ? (std::uint64_t{1} << 48) / area_ + 1 : (std::uint64_t{1} << 63) / area_ + 1;
  // One value more than the rows fill: the short path reads four at a time.
  columnSums_.assign(PaddedValues(srcWidth) + 1, 0);
}

void AreaResampler::AddRow(const std::uint8_t* rgb) {
  // This source row spans [position_, end) vertically, over one or more
  // target rows.
  const std::uint64_t end = position_ + static_cast<std::uint64_t>(target_.height);
  while (position_ < end) {
    const std::uint64_t rowEnd = (position_ / srcHeight_ + 1) * srcHeight_;
    const std::uint64_t stop = std::min(end, rowEnd);
    SumDown(rgb, static_cast<std::uint32_t>(stop - position_));
    position_ = stop;
    if (stop == rowEnd) EmitRow();
  }
}

void AreaOverlaps::Build(std::uint32_t srcWidth, std::uint32_t dstWidth) {
  segments.clear();
  firstSegment.assign(1, 0);
  const std::uint64_t total = static_cast<std::uint64_t>(srcWidth) * dstWidth;
  std::uint64_t position = 0;
  std::uint32_t src = 0;
  std::uint32_t dst = 0;
  while (position < total) {
    const std::uint64_t srcEnd = static_cast<std::uint64_t>(src + 1) * dstWidth;
    const std::uint64_t dstEnd = static_cast<std::uint64_t>(dst + 1) * srcWidth;
    const std::uint64_t stop = std::min(srcEnd, dstEnd);
    segments.push_back({src, static_cast<std::uint32_t>(stop - position)});
    position = stop;
    if (stop == srcEnd) ++src;
    if (stop == dstEnd) {
      ++dst;
      firstSegment.push_back(static_cast<std::uint32_t>(segments.size()));
    }
  }
}

std::uint32_t AreaOverlaps::Widest() const {
  std::uint32_t widest = 0;
  for (std::size_t x = 0; x + 1 < firstSegment.size(); ++x) {
    widest = std::max(widest, firstSegment[x + 1] - firstSegment[x]);
  }
  return widest;
}

// The same overlaps as the segments, as a fixed number of weights per target
// pixel, so that summing across runs without a loop of unknown length. The
// weights are placed so that all MaxTaps source pixels lie inside the row.
void AreaResampler::BuildTaps(std::uint32_t srcWidth) {
  taps_ = 0;
  tapsOf_.clear();
  const std::uint32_t widest = across_.Widest();
  if (area_ >= ShortPathMaxArea || widest > MaxTaps || widest > srcWidth) return;
  taps_ = static_cast<int>(widest);
  const auto& segments = across_.segments;
  const auto& firstSegment = across_.firstSegment;
  for (std::size_t x = 0; x + 1 < firstSegment.size(); ++x) {
    const std::uint32_t begin = firstSegment[x];
    const std::uint32_t first = std::min(segments[begin].src, srcWidth - widest);
    Taps taps{first, {}};
    for (std::uint32_t s = begin; s < firstSegment[x + 1]; ++s) {
      taps.weight[segments[s].src - first] = segments[s].weight;
    }
    tapsOf_.push_back(taps);
  }
}

// A weight is at most the source height (8192), so each product is one of
// 16 by 16 bits, which vector units multiply in one step; the weights of
// one target row add up to the source height, so a column sum stays below
// 255 * 8192 and fits 32 bits.
void AreaResampler::SumDown(const std::uint8_t* __restrict rgb, std::uint32_t weight) {
  const auto w = static_cast<std::int16_t>(weight);
  std::uint32_t* __restrict sums = columnSums_.data();
  for (std::size_t i = 0; i + Block <= columnSums_.size(); i += Block) {
    for (std::size_t k = 0; k < Block; ++k) {
      const auto value = static_cast<std::int16_t>(rgb[i + k]);
      sums[i + k] += static_cast<std::uint32_t>(std::int32_t{value} * std::int32_t{w});
    }
  }
}

void AreaResampler::EmitRow() {
  std::uint8_t* out = target_.pixels + static_cast<std::ptrdiff_t>(rowsWritten_) * target_.stride;
  if (places_.opaque >= 0) {
    for (int x = 0; x < target_.width; ++x) out[x * places_.bytes + places_.opaque] = 0xFF;
  }
  switch (taps_) {
    case 1: SumAcrossFewTaps<1>(out); break;
    case 2: SumAcrossFewTaps<2>(out); break;
    case 3: SumAcrossFewTaps<3>(out); break;
    case 4: SumAcrossFewTaps<4>(out); break;
    default: SumAcrossAnyWidth(out); break;
  }
  std::fill(columnSums_.begin(), columnSums_.end(), 0);
  ++rowsWritten_;
}

// (sum + area / 2) / area, rounded down, without a division: with
// n = sum + area / 2 = q * area + r and reciprocal = 2^shift / area + e,
// 0 < e <= 1, the product n * reciprocal / 2^shift is n / area plus at most
// n / 2^shift, which stays below 1 / area as long as n * area < 2^shift, so
// it never reaches q + 1. n < 256 * area, so a shift of 63 holds up to an
// area of 8192 * 8192 and one of 48 up to ShortPathMaxArea, where the
// product also fits 64 bits.
template <typename Wide, int Shift>
std::uint8_t Divide(std::uint64_t sum, std::uint64_t half, std::uint64_t reciprocal) {
  const Wide n = sum + half;
  return static_cast<std::uint8_t>((n * reciprocal) >> Shift);
}

// The short path: every sum of a target pixel fits 32 bits (255 * area <
// 2^28), and each target pixel reads TapCount source pixels. The three colours
// of a tap are summed as one vector of four lanes (the fourth, the next
// pixel's red, is read and dropped; the sums are padded for it).
template <int TapCount>
void AreaResampler::SumAcrossFewTaps(std::uint8_t* out) const {
  using Lanes = std::uint32_t __attribute__((vector_size(16)));
  const std::uint32_t* sums = columnSums_.data();
  const std::uint64_t half = area_ / 2;
  const std::uint64_t reciprocal = reciprocal_;
  const PixelPlaces places = places_;
  for (const Taps& taps : tapsOf_) {
    const std::uint32_t* in = sums + static_cast<std::size_t>(taps.first) * 3;
    Lanes sum{};
    for (int t = 0; t < TapCount; ++t) {
      Lanes pixel;
      std::memcpy(&pixel, in + 3 * t, sizeof pixel);
      sum += pixel * taps.weight[t];
    }
    out[places.red] = Divide<std::uint64_t, 48>(sum[0], half, reciprocal);
    out[places.green] = Divide<std::uint64_t, 48>(sum[1], half, reciprocal);
    out[places.blue] = Divide<std::uint64_t, 48>(sum[2], half, reciprocal);
    out += places.bytes;
  }
}

// Any picture and any ratio: 64-bit sums over each target pixel's segments.
void AreaResampler::SumAcrossAnyWidth(std::uint8_t* out) const {
  const std::uint32_t* sums = columnSums_.data();
  const auto& firstSegment = across_.firstSegment;
  const AreaOverlaps::Segment* segment = across_.segments.data();
  // Copies, so that the byte stores below, which may alias anything, do
  // not make the compiler load them again for every value.
  const std::uint64_t half = area_ / 2;
  const std::uint64_t reciprocal = reciprocal_;
  const PixelPlaces places = places_;
  for (std::size_t x = 0; x + 1 < firstSegment.size(); ++x, out += places.bytes) {
    std::uint64_t r = 0, g = 0, b = 0;
    for (const AreaOverlaps::Segment* last = across_.segments.data() + firstSegment[x + 1]; segment != last;
         ++segment) {
      const std::uint32_t* in = sums + static_cast<std::size_t>(segment->src) * 3;
      r += static_cast<std::uint64_t>(in[0]) * segment->weight;
      g += static_cast<std::uint64_t>(in[1]) * segment->weight;
      b += static_cast<std::uint64_t>(in[2]) * segment->weight;
    }
    out[places.red] = Divide<unsigned __int128, 63>(r, half, reciprocal);
    out[places.green] = Divide<unsigned __int128, 63>(g, half, reciprocal);
    out[places.blue] = Divide<unsigned __int128, 63>(b, half, reciprocal);
  }
}

}  // namespace kesto::imaging
