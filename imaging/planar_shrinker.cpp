#include "imaging/planar_shrinker.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "imaging/area_resampler.h"
#include "imaging/lanes.h"
#include "imaging/shrink_resampler.h"
#include "imaging/vector_clones.h"

// The build sets KESTO_AVX2_SUMS where it builds planar_shrinker_avx2.cpp.
#if KESTO_AVX2_SUMS
#include "imaging/planar_shrinker_avx2.h"
#endif

namespace kesto::imaging {
namespace {

static_assert(LaneCount == PlanarShrinker::LaneCount);
#if KESTO_AVX2_SUMS
static_assert(avx2::WideLaneCount == PlanarShrinker::WideLaneCount);
#endif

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
  avx2::WideAcross across[MaxPlanes];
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
    avx2::SumDownWide(downRows_.data(), downWeights_.data(), down.count, used, plane.stride, plane.wideLanes.data());
    across[p] = {plane.wideLanes.data(), plane.across.count, plane.across.first.data(),
                 plane.across.fixedWeights.data()};
  }
  std::uint8_t* rows[WideLaneCount];
  for (int lane = 0; lane < count; ++lane) {
    rows[lane] = target_.pixels + static_cast<std::ptrdiff_t>(firstRow + lane) * target_.stride;
  }
  avx2::WriteWideBatch(across, static_cast<int>(planes_.size()), rows, count, target_.width, PlacesOf(target_.layout));
#endif
}

}  // namespace kesto::imaging
