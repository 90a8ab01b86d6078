/*
 * Supplies both sides of a picture comparison. A generated pattern is encoded and written to disk,
 * djpeg decodes that file to a PNM, and the PNM is read back as RGB; AreaAverage scales a picture
 * in whole numbers as a reference for resampling. MaxDifference and Psnr then measure how far two
 * images lie apart. Pixels are packed row after row without padding, and decoded or scaled images
 * have three channels.
 */
#include "tests/support/jpeg_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "writer/recording_writer.h"

namespace kesto::testing {

Image TestPattern(int width, int height, int channels) {
  Image image{width, height, channels, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t noise = 12345;
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Unsigned arithmetic wraps by definition, so the sequence is the same on each run and
      // platform. It advances once a pixel, and all channels of the pixel share the value.
      noise = noise * 1103515245u + 12345u;
      // Five bits give 0 to 31, shifted to -16 to 15. They are taken from the upper half because
      // the low bits of such a generator repeat after a few steps.
      const int n = static_cast<int>((noise >> 16) & 31) - 16;
      // The squares are 37 x 29 pixels, no multiples of 8, so their edges fall at changing places
      // within the 8 x 8 JPEG blocks.
      const bool square = ((x / 37) + (y / 29)) % 2 == 0;
      const int dx = x - width / 2, dy = y - height / 2;
      const bool disc = dx * dx + dy * dy < (height / 4) * (height / 4);
      // max keeps a picture one pixel wide or high from dividing by zero; otherwise the last
      // column and row reach 255. The array has four entries, so channels may be at most 4.
      int value[4] = {x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                      square ? 200 : 40, disc ? 230 : 20};
      if (disc) std::swap(value[0], value[1]);
      for (int c = 0; c < channels; ++c) {
        image.pixels[i++] = static_cast<std::uint8_t>(std::clamp(value[c] + n, 0, 255));
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, writer::JpegKind kind, int quality) {
  return writer::EncodeJpeg(writer::PixelRows{image.width, image.height, image.channels, image.pixels},
                            {kind, quality});
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  if (!writer::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

std::string DjpegPath() { return KESTO_DJPEG_PATH; }

namespace {

// Reads a binary PGM (P5) or PPM (P6) file with maxval 255, as RGB.
std::optional<Image> ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  // A file that did not open fails at the first extraction, so this test covers a missing file as
  // well as a wrong format.
  if (!(in >> magic >> width >> height >> maxval) || maxval != 255 || (magic != "P5" && magic != "P6")) {
    return std::nullopt;
  }
  in.get();  // the single whitespace before the samples
  const int channels = magic == "P6" ? 3 : 1;
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(width) * height * channels);
  if (!in.read(reinterpret_cast<char*>(raw.data()), static_cast<std::streamsize>(raw.size()))) return std::nullopt;
  Image image{width, height, 3, {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < raw.size(); i += channels) {
    // A grey sample is repeated three times, so callers get RGB either way.
    for (int c = 0; c < 3; ++c) image.pixels.push_back(raw[i + (channels == 3 ? c : 0)]);
  }
  return image;
}

struct Overlap {
  int source;
  std::int64_t weight;
};

// For each target index, the source indices it covers and by how much, in
// units where a source pixel is targetSize long and a target pixel
// sourceSize long, so every overlap is a whole number.
std::vector<std::vector<Overlap>> Overlaps(int sourceSize, int targetSize) {
  // From 3 source pixels to 2 targets, each source is 2 units long and each target 3. Target 0
  // covers 0 to 3: source 0 with weight 2 and source 1 with weight 1. Target 1 takes source 1 with
  // 1 and source 2 with 2. The weights of a target add up to sourceSize, and pixels that merely
  // touch are left out.
  std::vector<std::vector<Overlap>> table(targetSize);
  for (int t = 0; t < targetSize; ++t) {
    const std::int64_t begin = std::int64_t{t} * sourceSize, end = begin + sourceSize;
    for (int s = 0; s < sourceSize; ++s) {
      const std::int64_t from = std::max<std::int64_t>(std::int64_t{s} * targetSize, begin);
      const std::int64_t to = std::min<std::int64_t>(std::int64_t{s + 1} * targetSize, end);
      if (to > from) table[t].push_back({s, to - from});
    }
  }
  return table;
}

}  // namespace

std::optional<Image> DjpegDecode(const std::string& jpegPath) {
  if (DjpegPath().empty()) return std::nullopt;
  // The decoded picture is written beside the JPEG and stays there, so that folder must be
  // writable.
  const std::string out = jpegPath + ".pnm";
  const int status = testing::RunChild({{DjpegPath(), "-dct", "float", "-pnm", "-outfile", out, jpegPath}}).ExitCode;
  if (status != 0 && status != 2) return std::nullopt;  // 2: decoded with warnings
  return ReadPnm(out);
}

Image AreaAverage(const Image& source, int width, int height) {
  const auto xs = Overlaps(source.width, width);
  const auto ys = Overlaps(source.height, height);
  // The weights add up to source.width across and source.height down, so their products add up to
  // this area for each target pixel.
  const std::int64_t area = std::int64_t{source.width} * source.height;  // weight of one target pixel
  Image result{width, height, 3, {}};
  result.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::int64_t sum[3] = {0, 0, 0};
      for (const Overlap& oy : ys[y]) {
        // The source must be RGB: the column offsets below step by 3 whatever its channels say.
        const std::uint8_t* row = source.Row(oy.source);
        for (const Overlap& ox : xs[x]) {
          for (int c = 0; c < 3; ++c) sum[c] += row[ox.source * 3 + c] * ox.weight * oy.weight;
        }
      }
      // Adding half the divisor rounds to nearest without floating point: samples 2 and 3 averaged
      // over an area of 2 give (10 + 2) / 4 = 3.
      for (std::int64_t s : sum) result.pixels.push_back(static_cast<std::uint8_t>((2 * s + area) / (2 * area)));
    }
  }
  return result;
}

int MaxDifference(const Image& a, const Image& b) {
  // 256 is more than two 8-bit samples can differ, so images of different size fail any limit a
  // test may set.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

double Psnr(const Image& a, const Image& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 0;
  double squares = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const double d = a.pixels[i] - b.pixels[i];
    squares += d * d;
  }
  // Equal images would divide by zero below.
  if (squares == 0) return 1e9;
  // This is 255 squared over the mean squared error, on a decibel scale: images that differ by 1
  // in each sample give about 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * static_cast<double>(a.pixels.size()) / squares);
}

void WritePpm(const Image& image, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << image.width << ' ' << image.height << "\n255\n";
  out.write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
  // Stream errors stay set, so this one test also covers a failed open and a failed header.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace kesto::testing
