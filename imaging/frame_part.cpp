// Drawing a frame's rectangle scaled: copied, averaged, squares or smooth.
#include "imaging/frame_part.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/area_resampler.h"

namespace kesto::imaging {
namespace {

// Two entry points check their pictures, then hand the work to one of three painters, each of
// which fills the whole target. DrawPart picks the painter by scale and by the caller's choice of
// enlarging, while DrawSampled goes to the squares painter whatever the scale. The painters find
// pixels through PixelAt and the channel places of each layout, so frame and target may differ in
// layout. They don't check for null pixels or empty sizes themselves, so both entry points must
// refuse these first. Nothing is kept from one call to the next.
std::uint8_t* PixelAt(const RgbView& view, int x, int y) {
  return view.pixels + static_cast<std::ptrdiff_t>(y) * view.stride + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(view.layout);
}

void CopyPixel(const std::uint8_t* in, const PixelPlaces& from, std::uint8_t* out, const PixelPlaces& to) {
  out[to.red] = in[from.red];
  out[to.green] = in[from.green];
  out[to.blue] = in[from.blue];
  // A negative place means the target's layout has no fourth byte to fill.
  if (to.opaque >= 0) out[to.opaque] = 0xFF;
}

// For each target column (or row), the frame column its centre falls in.
std::vector<int> NearestOf(int count, double origin, double step, int limit) {
  std::vector<int> nearest(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    // With origin 10 and step 0.5, targets 0 and 1 have centres 10.25 and 10.75 and take column
    // 10; target 2 at 11.25 takes column 11. The clamp keeps an edge that is off by a rounding
    // error inside the frame.
    nearest[static_cast<std::size_t>(i)] = std::clamp(static_cast<int>(std::floor(origin + (i + 0.5) * step)), 0, limit - 1);
  }
  return nearest;
}

void DrawSquares(const RgbView& frame, const PartRect& source, const RgbView& target) {
  const std::vector<int> columns = NearestOf(target.width, source.x, source.width / target.width, frame.width);
  const std::vector<int> rows = NearestOf(target.height, source.y, source.height / target.height, frame.height);
  const PixelPlaces from = PlacesOf(frame.layout);
  const PixelPlaces to = PlacesOf(target.layout);
  // When both layouts are Rgb32 a pixel moves as one 32-bit word, so the frame's fourth byte is
  // carried over as it is, where CopyPixel would write 0xFF.
  const bool words = frame.layout == PixelLayout::Rgb32 && target.layout == PixelLayout::Rgb32;
  // The target columns that repeat one frame column, left to right.
  struct Run {
    int first, length, source;
  };
  std::vector<Run> runs;
  for (int x = 0; x < target.width; ++x) {
    const int source = columns[static_cast<std::size_t>(x)];
    // Columns never decrease from left to right, so equal ones are neighbours and comparing with
    // the last run is enough. Columns 4, 4, 5, 5, 5 give the runs {0, 2, 4} and {2, 3, 5}.
    if (!runs.empty() && runs.back().source == source) {
      ++runs.back().length;
    } else {
      runs.push_back({x, 1, source});
    }
  }
  // The runs inside the edges when they all have one length and follow
  // consecutive frame columns; the edge runs may be cut short.
  std::size_t evenFrom = runs.size() > 2 ? 1 : 0;
  std::size_t evenTo = runs.size() > 2 ? runs.size() - 1 : 0;
  const int evenLength = evenTo > evenFrom ? runs[evenFrom].length : 0;
  for (std::size_t r = evenFrom + 1; r < evenTo; ++r) {
    // A scale of 2.5 gives runs of 2 and 3 in turn, and shrinking can skip frame columns; either
    // one rules out the even path.
    if (runs[r].length != evenLength || runs[r].source != runs[r - 1].source + 1) {
      // With both at 0 the even range is empty, and the last loop over the runs draws them all.
      evenFrom = evenTo = 0;
      break;
    }
  }
  // Only the drawn pixels count here, not the stride, so bytes beyond the target's width stay
  // untouched.
  const std::size_t rowBytes = static_cast<std::size_t>(target.width) * static_cast<std::size_t>(to.bytes);
  for (int y = 0; y < target.height; ++y) {
    std::uint8_t* out = PixelAt(target, 0, y);
    // A row of squares repeats the row above it: copied whole.
    if (y > 0 && rows[static_cast<std::size_t>(y)] == rows[static_cast<std::size_t>(y) - 1]) {
      std::memcpy(out, PixelAt(target, 0, y - 1), rowBytes);
      continue;
    }
    const std::uint8_t* in = PixelAt(frame, 0, rows[static_cast<std::size_t>(y)]);
    if (words) {
      // Each frame pixel of the row fills its run of target pixels.
      auto* outWords = reinterpret_cast<std::uint32_t*>(out);
      const auto* inWords = reinterpret_cast<const std::uint32_t*>(in);
      std::size_t r = 0;
      for (; r < evenFrom; ++r) std::fill_n(outWords + runs[r].first, runs[r].length, inWords[runs[r].source]);
      if (evenTo > evenFrom) {
        // Runs of one length over consecutive frame columns, as at a whole
        // scale: without a table, two at a time into one 64-bit store.
        const std::uint32_t* from = inWords + runs[evenFrom].source;
        std::uint32_t* to = outWords + runs[evenFrom].first;
        const std::size_t count = evenTo - evenFrom;
        if (evenLength == 2) {
          for (std::size_t i = 0; i < count; ++i) {
            // Both halves hold the same pixel, so the byte order of the machine makes no
            // difference.
            const std::uint64_t pair = from[i] | (static_cast<std::uint64_t>(from[i]) << 32);
            // Copied with memcpy because the place may not be 8-byte aligned: after a first run of
            // one pixel, the even runs start 4 bytes into the row.
            std::memcpy(to + 2 * i, &pair, sizeof pair);
          }
        } else {
          for (std::size_t i = 0; i < count; ++i) std::fill_n(to + i * evenLength, evenLength, from[i]);
        }
      }
      for (r = evenTo; r < runs.size(); ++r) std::fill_n(outWords + runs[r].first, runs[r].length, inWords[runs[r].source]);
      continue;
    }
    for (int x = 0; x < target.width; ++x) {
      CopyPixel(in + columns[static_cast<std::size_t>(x)] * from.bytes, from, out + x * to.bytes, to);
    }
  }
}

// Each target pixel blended from the four frame pixels around the point its
// centre falls on, edges held at the frame's border.
void DrawSmooth(const RgbView& frame, const PartRect& source, const RgbView& target) {
  struct Tap {
    int first, second;
    int weight;  // of second, in 256ths
  };
  const auto tapsOf = [](int count, double origin, double step, int limit) {
    std::vector<Tap> taps(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      // Pixel centres lie at half coordinates, hence the last 0.5. At origin 0 and step 0.5,
      // target 1 lies at 0.25: pixels 0 and 1, with weight 64 for the second.
      const double at = origin + (i + 0.5) * step - 0.5;
      const double base = std::floor(at);
      // The limit is the frame's, not the source rectangle's, so the edges of a part blend with
      // the frame pixels just outside it. Target 0 of the same example lies at -0.25: both taps
      // clamp to pixel 0, and the weight of 192 no longer matters.
      const int first = std::clamp(static_cast<int>(base), 0, limit - 1);
      const int second = std::clamp(static_cast<int>(base) + 1, 0, limit - 1);
      // Rounding may give a full 256; the first pixel then counts for nothing, and the sums still
      // fit.
      taps[static_cast<std::size_t>(i)] = {first, second, static_cast<int>(std::lround((at - base) * 256))};
    }
    return taps;
  };
  const std::vector<Tap> columns = tapsOf(target.width, source.x, source.width / target.width, frame.width);
  const std::vector<Tap> rows = tapsOf(target.height, source.y, source.height / target.height, frame.height);
  const PixelPlaces from = PlacesOf(frame.layout);
  const PixelPlaces to = PlacesOf(target.layout);
  const int places[3] = {from.red, from.green, from.blue};
  const int outPlaces[3] = {to.red, to.green, to.blue};
  for (int y = 0; y < target.height; ++y) {
    const Tap& row = rows[static_cast<std::size_t>(y)];
    const std::uint8_t* upper = PixelAt(frame, 0, row.first);
    const std::uint8_t* lower = PixelAt(frame, 0, row.second);
    std::uint8_t* out = PixelAt(target, 0, y);
    for (int x = 0; x < target.width; ++x, out += to.bytes) {
      const Tap& column = columns[static_cast<std::size_t>(x)];
      const int a = column.first * from.bytes;
      const int b = column.second * from.bytes;
      for (int c = 0; c < 3; ++c) {
        const int p = places[c];
        const int top = upper[a + p] * (256 - column.weight) + upper[b + p] * column.weight;
        const int bottom = lower[a + p] * (256 - column.weight) + lower[b + p] * column.weight;
        // Two weights of 256ths scale the sum by 65536, and adding half of that rounds to nearest.
        // The largest sum, 255 * 65536 + 32768, fits an int and shifts back to 255.
        out[outPlaces[c]] = static_cast<std::uint8_t>((top * (256 - row.weight) + bottom * row.weight + (1 << 15)) >> 16);
      }
      if (to.opaque >= 0) out[to.opaque] = 0xFF;
    }
  }
}

void DrawAverage(const RgbView& frame, const PartRect& source, const RgbView& target) {
  // The rectangle is widened to whole pixels: x 2.3 and width 4.2 give left 2 and right 7. The
  // 1e-6 keeps a rounding error from adding a pixel, so an x of 2.9999999 still starts at 3.
  const int left = std::clamp(static_cast<int>(std::floor(source.x + 1e-6)), 0, frame.width - 1);
  const int top = std::clamp(static_cast<int>(std::floor(source.y + 1e-6)), 0, frame.height - 1);
  // At least one column remains, however narrow the source is.
  const int right = std::clamp(static_cast<int>(std::ceil(source.x + source.width - 1e-6)), left + 1, frame.width);
  const int bottom = std::clamp(static_cast<int>(std::ceil(source.y + source.height - 1e-6)), top + 1, frame.height);
  const int width = right - left;
  const PixelPlaces from = PlacesOf(frame.layout);
  const PixelPlaces to = PlacesOf(target.layout);
  // The sizes compared are the widened ones, so this is a plain copy without the resampler.
  if (width == target.width && bottom - top == target.height) {
    for (int y = 0; y < target.height; ++y) {
      const std::uint8_t* in = PixelAt(frame, left, top + y);
      std::uint8_t* out = PixelAt(target, 0, y);
      if (frame.layout == target.layout) {
        std::memcpy(out, in, static_cast<std::size_t>(width) * static_cast<std::size_t>(to.bytes));
        continue;
      }
      for (int x = 0; x < width; ++x) CopyPixel(in + x * from.bytes, from, out + x * to.bytes, to);
    }
    return;
  }
  // The resampler takes RGB rows, readable to its padding.
  std::vector<std::uint8_t> row(AreaResampler::PaddedValues(width));
  AreaResampler resampler;
  // The resampler must know both sizes and the target before the first row; the loop then feeds it
  // exactly bottom - top rows, top down.
  resampler.Start(width, bottom - top, target);
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* in = PixelAt(frame, left, y);
    for (int x = 0; x < width; ++x, in += from.bytes) {
      row[static_cast<std::size_t>(x) * 3] = in[from.red];
      row[static_cast<std::size_t>(x) * 3 + 1] = in[from.green];
      row[static_cast<std::size_t>(x) * 3 + 2] = in[from.blue];
    }
    resampler.AddRow(row.data());
  }
}

}  // namespace

bool DrawPart(const RgbView& frame, const PartRect& source, const RgbView& target, Enlarging enlarging) {
  if (frame.pixels == nullptr || target.pixels == nullptr || frame.width <= 0 || frame.height <= 0 ||
      target.width <= 0 || target.height <= 0) {
    return false;
  }
  constexpr double Slack = 1e-6;
  // Written as a negated test so that a width or height that is not a number is refused too.
  if (!(source.width > 0 && source.height > 0) || source.x < -Slack || source.y < -Slack ||
      source.x + source.width > frame.width + Slack || source.y + source.height > frame.height + Slack) {
    return false;
  }
  // The smaller scale decides: 100 x 100 drawn into 300 x 150 gives 3 and 1.5, so it is averaged
  // although its width triples.
  const double scale = std::min(target.width / source.width, target.height / source.height);
  if (scale < EnlargeFrom) {
    DrawAverage(frame, source, target);
  } else if (enlarging == Enlarging::Squares) {
    DrawSquares(frame, source, target);
  } else {
    DrawSmooth(frame, source, target);
  }
  return true;
}

bool DrawSampled(const RgbView& frame, const RgbView& target) {
  if (frame.pixels == nullptr || target.pixels == nullptr || frame.width <= 0 || frame.height <= 0 ||
      target.width <= 0 || target.height <= 0) {
    return false;
  }
  // Shrinking 640 columns to 160 makes the step 4, so targets 0 and 1 take frame columns 2 and 6
  // and the columns between are never read.
  DrawSquares(frame, {0, 0, static_cast<double>(frame.width), static_cast<double>(frame.height)}, target);
  return true;
}

}  // namespace kesto::imaging
