// Helpers shared by the JPEG picture and canvas tests: test images, a libjpeg
// encoder, the independent reference decode (djpeg) and a plain area-average
// scaler to compare resampled pictures with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kesto::test {

// Packed 8-bit pixels, channels per pixel (3 for RGB, 4 for CMYK).
struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<std::uint8_t> pixels;

  const std::uint8_t* Row(int y) const {
    return pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels;
  }
};

// Gradients, hard edges and noise, so every encoding leaves visible work for
// the decoder. Deterministic.
Image TestPattern(int width, int height, int channels = 3);

enum class JpegKind { Baseline420, Baseline444, Progressive420, Grayscale, CmykAdobe };

struct EncodeOptions {
  JpegKind kind = JpegKind::Baseline420;
  int quality = 85;
};

// Encodes with libjpeg. Grayscale keeps the first channel; CmykAdobe needs a
// 4-channel image and writes inverted CMYK as YCCK with an Adobe marker.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, const EncodeOptions& options);

// A fresh folder under the system temporary directory, removed with its content.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a program without a shell; stdout goes to stdoutPath when given.
// Returns the exit status, or -1 when it did not run or exit normally.
int RunProgram(const std::vector<std::string>& argv, const std::string& stdoutPath = {});

// Path of djpeg from libjpeg-turbo-progs, empty when the build found none.
std::string DjpegPath();

// Decodes jpegPath with "djpeg -dct float -pnm" as RGB (gray expanded to
// RGB). Nothing when djpeg is missing or fails; warnings are not failures.
std::optional<Image> DjpegDecode(const std::string& jpegPath);

// Each target pixel is the exact average of the source area it covers (in
// whole-number overlaps), rounded to nearest with halves up.
Image AreaAverage(const Image& source, int width, int height);

// Largest difference of any channel between two RGB images of one size.
int MaxDifference(const Image& a, const Image& b);

// Offset of the 0xFF of the first header segment with this marker code, or
// nothing when the header before the first scan has none.
std::optional<std::size_t> FindSegment(const std::vector<std::uint8_t>& jpeg, std::uint8_t marker);

// Rewrites the picture size in the start-of-frame segment.
void SetFrameSize(std::vector<std::uint8_t>& jpeg, int width, int height);

}  // namespace kesto::test
