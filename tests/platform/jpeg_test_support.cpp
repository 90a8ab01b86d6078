/*
 * Makes pictures and JPEG files for tests and gives them a reference to compare with. TestPattern
 * draws an image, EncodeJpeg turns it into bytes in memory, and SetFrameSize can then alter the
 * size those bytes declare. Once WriteBytes has put them in a file, for instance inside a TempDir,
 * DjpegDecode has RunProgram start the separate decoder and reads back its output as RGB.
 * AreaAverage scales such an RGB image in whole-number arithmetic, and MaxDifference reduces two
 * images to one number that a test can hold against a tolerance.
 */
#include "jpeg_test_support.h"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>

// POSIX leaves this declaration to the program; RunProgram passes it on so that the child gets the
// same environment.
extern char** environ;

namespace kesto::test {

Image TestPattern(int width, int height, int channels) {
  Image image{width, height, channels, {}};
  image.pixels.resize(static_cast<std::size_t>(width) * height * channels);
  std::uint32_t noise = 12345;
  std::size_t i = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      noise = noise * 1103515245u + 12345u;
      // Bits 16 to 20 of the generator give 0 to 31, so n runs from -16 to 15. One n serves every
      // channel of the pixel, and the clamp below keeps the gradient ends within a byte.
      const int n = static_cast<int>((noise >> 16) & 31) - 16;
      const bool square = ((x / 37) + (y / 29)) % 2 == 0;
      const int dx = x - width / 2, dy = y - height / 2;
      const bool disc = dx * dx + dy * dy < (height / 4) * (height / 4);
      // The max keeps an image one pixel wide or high from dividing by zero. With width 101, x =
      // 50 gives 50 * 255 / 100 = 127.
      int value[4] = {x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1),
                      square ? 200 : 40, disc ? 230 : 20};
      // The swap carries the disc's edge into the first two channels, so it also shows in RGB
      // images, which never receive value[3].
      if (disc) std::swap(value[0], value[1]);
      for (int c = 0; c < channels; ++c) {
        image.pixels[i++] = static_cast<std::uint8_t>(std::clamp(value[c] + n, 0, 255));
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> EncodeJpeg(const Image& image, const EncodeOptions& options) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr errors{};
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  // Null and zero make jpeg_mem_dest allocate the buffer itself and grow it as needed. Both
  // variables hold the final result only after jpeg_finish_compress, and the buffer must be
  // released with free.
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);

  const bool gray = options.kind == JpegKind::Grayscale;
  const bool cmyk = options.kind == JpegKind::CmykAdobe;
  if (cmyk && image.channels != 4) throw std::invalid_argument("CMYK needs 4 channels");
  cinfo.input_components = gray ? 1 : cmyk ? 4 : 3;
  cinfo.in_color_space = gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // Needs in_color_space already set, and resets the other parameters, so quality, sampling and
  // progression have to follow it.
  jpeg_set_defaults(&cinfo);
  if (cmyk) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  // The defaults sample luma 2x2 against 1x1 for chroma, which is 4:2:0; lowering luma to 1x1
  // makes it 4:4:4.
  if (options.kind == JpegKind::Baseline444) {
    cinfo.comp_info[0].h_samp_factor = 1;
    cinfo.comp_info[0].v_samp_factor = 1;
  }
  if (options.kind == JpegKind::Progressive420) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);

  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * cinfo.input_components);
  while (cinfo.next_scanline < cinfo.image_height) {
    const std::uint8_t* in = image.Row(static_cast<int>(cinfo.next_scanline));
    for (int x = 0; x < image.width; ++x) {
      for (int c = 0; c < cinfo.input_components; ++c) {
        // The two strides differ when the image has more channels than the encoder takes:
        // grayscale from RGB reads in[0], in[3], in[6].
        row[static_cast<std::size_t>(x) * cinfo.input_components + c] = in[x * image.channels + c];
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<std::uint8_t> bytes(out, out + outSize);
  std::free(out);
  return bytes;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kesto-jpeg-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // With an error code remove_all reports a failed removal there instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Flushing here brings out a failed write while it can still be reported; the stream's
  // destructor would drop it silently.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath) {
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // args[0] must be a path, since posix_spawn does not search PATH. It returns an error number
  // rather than setting errno.
  const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string DjpegPath() { return KESTO_DJPEG_PATH; }

namespace {

// Reads a binary PGM (P5) or PPM (P6) file with maxval 255, as RGB.
std::optional<Image> ReadPnm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  // A header with a comment line fails the number parse and gives nothing.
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
    for (int c = 0; c < 3; ++c) image.pixels.push_back(raw[i + (channels == 3 ? c : 0)]);
  }
  return image;
}

// One source pixel's share of a target pixel along a single axis.
struct Overlap {
  int source;
  std::int64_t weight;
};

// For each target index, the source indices it covers and by how much, in
// units where a source pixel is targetSize long and a target pixel
// sourceSize long, so every overlap is a whole number.
std::vector<std::vector<Overlap>> Overlaps(int sourceSize, int targetSize) {
  // From 3 to 2 pixels, target 0 spans 0-3 and takes source 0 with weight 2 and source 1 with
  // weight 1; target 1 takes 1 and 2 with weights 1 and 2. Each row's weights add up to
  // sourceSize.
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
  const std::string out = jpegPath + ".pnm";
  const int status = RunProgram({DjpegPath(), "-dct", "float", "-pnm", "-outfile", out, jpegPath});
  if (status != 0 && status != 2) return std::nullopt;  // 2: decoded with warnings
  return ReadPnm(out);
}

Image AreaAverage(const Image& source, int width, int height) {
  const auto xs = Overlaps(source.width, width);
  const auto ys = Overlaps(source.height, height);
  // The weights across add up to source.width and those down to source.height, so their products
  // add up to this.
  const std::int64_t area = std::int64_t{source.width} * source.height;  // weight of one target pixel
  Image result{width, height, 3, {}};
  result.pixels.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::int64_t sum[3] = {0, 0, 0};
      for (const Overlap& oy : ys[y]) {
        const std::uint8_t* row = source.Row(oy.source);
        for (const Overlap& ox : xs[x]) {
          for (int c = 0; c < 3; ++c) sum[c] += row[ox.source * 3 + c] * ox.weight * oy.weight;
        }
      }
      // Adding half the divisor rounds: with area 4, a sum of 10 (2.5) gives 24 / 8 = 3, and 9
      // (2.25) gives 22 / 8 = 2.
      for (std::int64_t s : sum) result.pixels.push_back(static_cast<std::uint8_t>((2 * s + area) / (2 * area)));
    }
  }
  return result;
}

int MaxDifference(const Image& a, const Image& b) {
  // 256 is more than two bytes can differ by, so mismatched sizes exceed every real difference.
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) worst = std::max(worst, std::abs(a.pixels[i] - b.pixels[i]));
  return worst;
}

std::optional<std::size_t> FindSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker) {
  std::size_t i = 2;  // after SOI
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF) {
    if (jpeg[i + 1] == marker) return i;
    if (jpeg[i + 1] == 0xDA) break;  // the first scan ends the header
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 is
    // followed by one at 20.
    i += 2 + static_cast<std::size_t>((jpeg[i + 2] << 8) | jpeg[i + 3]);
  }
  return std::nullopt;
}

void SetFrameSize(std::vector<std::uint8_t>& jpeg, int width, int height) {
  // Baseline frames use 0xC0 and progressive ones 0xC2.
  auto sof = FindSegment(jpeg, 0xC0);
  if (!sof) sof = FindSegment(jpeg, 0xC2);
  if (!sof) throw std::invalid_argument("no start-of-frame segment");
  // Marker, length and precision take five bytes, then come height and width, high byte first: 300
  // is stored as 1, 44. The scan data stays as it was.
  jpeg[*sof + 5] = static_cast<std::uint8_t>(height >> 8);
  jpeg[*sof + 6] = static_cast<std::uint8_t>(height);
  jpeg[*sof + 7] = static_cast<std::uint8_t>(width >> 8);
  jpeg[*sof + 8] = static_cast<std::uint8_t>(width);
}

}  // namespace kesto::test
