/*
 * Makes JPEG bytes for tests, either by encoding a drawn scene in memory or by piping samples
 * through cjpeg, and alters encoded pictures without encoding them again. The altering functions
 * find a segment by its 0xFF byte and work from there with the fixed offsets of the JPEG layout.
 */
#include "tests/support/jpeg_fixtures.h"

#include "recording/jpeg_header.h"
#include "tests/support/file_contents.h"
#include "tests/support/shell_output.h"

namespace kesto::testing {
namespace {

constexpr int SceneWidth = 64;
constexpr int SceneHeight = 48;
constexpr std::int64_t SceneFrame = 3;

writer::RgbPicture ScenePicture(int width, int height) {
  if (width >= SceneWidth && height >= SceneHeight) return writer::DrawScene(width, height, SceneFrame);
  const writer::RgbPicture scene = writer::DrawScene(SceneWidth, SceneHeight, SceneFrame);
  writer::RgbPicture p;
  p.Width = width;
  p.Height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The remainders repeat the 64 x 48 scene: x = 70 reads column 6. The factor 3 is the bytes
      // of an RGB pixel.
      const std::uint8_t* in =
          &scene.Rgb[(static_cast<std::size_t>(y % SceneHeight) * SceneWidth + static_cast<std::size_t>(x % SceneWidth)) * 3];
      p.Rgb.insert(p.Rgb.end(), in, in + 3);
    }
  }
  return p;
}

}  // namespace

std::vector<std::uint8_t> SceneJpeg(int width, int height, const writer::JpegEncoding& encoding) {
  return writer::EncodeJpeg(writer::RowsOf(ScenePicture(width, height)), encoding);
}

bool SetFrameSize(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height) {
  const auto frame = recording::FindJpegSegment(jpeg, recording::IsFrameHeaderMarker);
  // The last byte written is at +8, so the buffer must reach at least to +9.
  if (!frame || *frame + 9 > jpeg.size()) return false;
  // Height comes before width, each with its high byte first: 8000 is stored as 0x1F, 0x40.
  jpeg[*frame + 5] = static_cast<std::uint8_t>(height >> 8);
  jpeg[*frame + 6] = static_cast<std::uint8_t>(height);
  jpeg[*frame + 7] = static_cast<std::uint8_t>(width >> 8);
  jpeg[*frame + 8] = static_cast<std::uint8_t>(width);
  return true;
}

std::vector<std::uint8_t> WithEmptyScans(const std::vector<std::uint8_t>& progressive, int extra) {
  // The picture must contain a scan and end in its two-byte EOI marker, which is cut off below and
  // put back after the copies.
  const std::size_t sos = *recording::FindJpegSegment(progressive, std::uint8_t{0xDA});
  // The length counts its own two bytes but not the marker, so a length of 12 means copying 14
  // bytes.
  const std::size_t length = static_cast<std::size_t>(progressive[sos + 2] << 8 | progressive[sos + 3]);
  const std::vector<std::uint8_t> header(progressive.begin() + static_cast<std::ptrdiff_t>(sos),
                                         progressive.begin() + static_cast<std::ptrdiff_t>(sos + 2 + length));
  std::vector<std::uint8_t> bytes(progressive.begin(), progressive.end() - 2);  // without EOI
  for (int i = 0; i < extra; ++i) bytes.insert(bytes.end(), header.begin(), header.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

std::vector<std::uint8_t> FlatJpeg(const std::string& scratch, int width, int height, const std::string& options) {
  const std::string file = scratch + "/flat.jpg";
  // 3LL makes the product 64 bits wide: 40000 x 40000 x 3 is 4.8 billion, too much for an int.
  const long long bytes = 3LL * width * height;
  // The braces send the PPM header and the samples down one pipe, and tr turns each zero byte into
  // octal 100, grey 64. The options stand unquoted so that the shell splits them into words. The
  // redirection creates the file even when cjpeg cannot start, so the read below finds an empty
  // file.
  ShellOutput("{ printf 'P6\\n" + std::to_string(width) + " " + std::to_string(height) + "\\n255\\n'; head -c " +
              std::to_string(bytes) + " /dev/zero | tr '\\0' '\\100'; } | cjpeg " + options + " >'" + file + "'");
  return ReadWholeFile(file);
}

}  // namespace kesto::testing
