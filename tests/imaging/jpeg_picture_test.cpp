// The JPEG decoder and its resamplers, compared with an independent decoder (djpeg), and the decoder's limits.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <chrono>
#include <jpeglib.h>
#include <jerror.h>

#include "tests/support/jpeg_test_support.h"
#include "imaging/area_resampler.h"
#include "imaging/jpeg_picture.h"
#include "imaging/planar_shrinker.h"
#include "imaging/shrink_resampler.h"
#include "recording/jpeg_header.h"
#include "tests/support/child_process.h"
#include "tests/support/jpeg_fixtures.h"
#include "tests/support/temp_folder.h"

namespace {

using kesto::imaging::DrawResult;
using kesto::imaging::JpegPicture;
using kesto::imaging::RgbView;
using kesto::testing::Image;
using kesto::writer::JpegKind;

constexpr std::uint8_t Sentinel = 0x5A;
constexpr int Padding = 7;  // bytes after each target row, to catch stride mistakes

// A target buffer with padded rows, pre-filled with a sentinel.
struct Target {
  int width, height, stride;
  std::vector<std::uint8_t> bytes;

  Target(int w, int h) : width(w), height(h), stride(w * 3 + Padding), bytes(static_cast<std::size_t>(stride) * h, Sentinel) {}
  RgbView View() { return {bytes.data(), width, height, stride}; }
  Image Pixels() const {
    Image image{width, height, 3, {}};
    for (int y = 0; y < height; ++y) {
      const auto* row = bytes.data() + static_cast<std::size_t>(y) * stride;
      image.pixels.insert(image.pixels.end(), row, row + width * 3);
    }
    return image;
  }
  // Rows from firstRow on, padding included, still hold the sentinel.
  bool UntouchedFrom(int firstRow) const {
    for (std::size_t i = static_cast<std::size_t>(firstRow) * stride; i < bytes.size(); ++i) {
      if (bytes[i] != Sentinel) return false;
    }
    return true;
  }
  bool PaddingUntouched() const {
    for (int y = 0; y < height; ++y) {
      for (int i = width * 3; i < stride; ++i) {
        if (bytes[static_cast<std::size_t>(y) * stride + i] != Sentinel) return false;
      }
    }
    return true;
  }
};

class JpegPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (kesto::testing::DjpegPath().empty()) GTEST_SKIP() << "djpeg is not installed";
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = dir_ / name;
    kesto::testing::WriteBytes(path, bytes);
    return path;
  }

  static std::vector<std::uint8_t> Encode(int width, int height, JpegKind kind = JpegKind::Baseline420,
                                          int quality = 85) {
    const int channels = kind == JpegKind::CmykAdobe ? 4 : 3;
    return kesto::testing::EncodeJpeg(kesto::testing::TestPattern(width, height, channels), kind, quality);
  }

  // Loads path, draws it at its own size and expects exactly djpeg's pixels.
  void ExpectDrawsLikeDjpeg(JpegPicture& picture, const std::string& path) {
    const auto reference = kesto::testing::DjpegDecode(path);
    ASSERT_TRUE(reference);
    Target target(reference->width, reference->height);
    const DrawResult result = picture.Draw(target.View());
    EXPECT_TRUE(result.ok) << "error " << result.errorCode;
    EXPECT_EQ(result.rowsWritten, reference->height);
    EXPECT_EQ(kesto::testing::MaxDifference(target.Pixels(), *reference), 0);
  }

  kesto::testing::TempFolder dir_;
};

// --- decoding at the picture's own size ------------------------------------

class JpegKindTest : public JpegPictureTest, public ::testing::WithParamInterface<JpegKind> {};

TEST_P(JpegKindTest, DecodesExactlyLikeDjpegAtFullSize) {
  const std::string path = Write("picture.jpg", Encode(640, 480, GetParam()));
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  EXPECT_EQ(picture.Width(), 640);
  EXPECT_EQ(picture.Height(), 480);
  ExpectDrawsLikeDjpeg(picture, path);
}

std::string KindName(const ::testing::TestParamInfo<JpegKind>& info) {
  switch (info.param) {
    case JpegKind::Baseline420: return "Baseline420";
    case JpegKind::Baseline444: return "Baseline444";
    case JpegKind::Progressive: return "Progressive420";
    case JpegKind::Grayscale: return "Grayscale";
    case JpegKind::CmykAdobe: return "CmykAdobe";
    default: return "Other" + std::to_string(static_cast<int>(info.param));
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, JpegKindTest,
                         ::testing::Values(JpegKind::Baseline420, JpegKind::Baseline444, JpegKind::Progressive,
                                           JpegKind::Grayscale, JpegKind::CmykAdobe),
                         KindName);

// --- resampling --------------------------------------------------------------

struct ScaleCase {
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
};

class JpegScaleTest : public JpegPictureTest, public ::testing::WithParamInterface<ScaleCase> {};

// The reference is an exact area average of djpeg's pixels, gathered per
// target pixel; the picture scatters rows as they are decoded. Both round
// halves up, so they must agree exactly.
TEST_P(JpegScaleTest, MatchesAreaAverageOfDjpegExactly) {
  const ScaleCase c = GetParam();
  const std::string path = Write("picture.jpg", Encode(c.sourceWidth, c.sourceHeight));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  const Image expected = kesto::testing::AreaAverage(*decoded, c.targetWidth, c.targetHeight);

  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  Target target(c.targetWidth, c.targetHeight);
  const DrawResult result = picture.Draw(target.View());
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.rowsWritten, c.targetHeight);
  EXPECT_EQ(kesto::testing::MaxDifference(target.Pixels(), expected), 0);
  EXPECT_TRUE(target.PaddingUntouched());
}

INSTANTIATE_TEST_SUITE_P(Sizes, JpegScaleTest,
                         ::testing::Values(ScaleCase{352, 288, 640, 480},     // zoom window
                                           ScaleCase{640, 480, 700, 200},     // wider, flatter
                                           ScaleCase{640, 480, 250, 600},     // up to four pixels across
                                           ScaleCase{1280, 1024, 1300, 700},  // too many pixels for 32-bit sums
                                           ScaleCase{33, 17, 352, 288}));     // odd sizes, strong enlargement

// The shrinking average sums in single precision: on noise, where every
// overlap and every column matters, it must stay within one level of the
// exact average, in both layouts and on both of its paths (a few taps
// across, and any width).
struct AverageCase {
  int sourceWidth, sourceHeight, targetWidth, targetHeight;
  kesto::imaging::PixelLayout layout;
};

class ShrinkResamplerTest : public ::testing::TestWithParam<AverageCase> {};

TEST_P(ShrinkResamplerTest, StaysWithinOneLevelOfTheExactAverage) {
  using kesto::imaging::AreaResampler;
  using kesto::imaging::ColourOrder;
  const AverageCase c = GetParam();
  const int bytes = kesto::imaging::BytesPerPixel(c.layout);
  const int stride = c.targetWidth * bytes + Padding;
  std::vector<std::uint8_t> exact(static_cast<std::size_t>(stride) * c.targetHeight, Sentinel);
  std::vector<std::uint8_t> close = exact;
  AreaResampler exactAverage;
  kesto::imaging::ShrinkResampler closeAverage;
  exactAverage.Start(c.sourceWidth, c.sourceHeight, {exact.data(), c.targetWidth, c.targetHeight, stride, c.layout});
  closeAverage.Start(c.sourceWidth, c.sourceHeight, {close.data(), c.targetWidth, c.targetHeight, stride, c.layout});

  std::mt19937 random(7);
  std::vector<std::uint8_t> rgb(AreaResampler::PaddedValues(c.sourceWidth));
  std::vector<std::uint8_t> ordered(rgb.size());
  const bool bgr = kesto::imaging::ColourOrderOf(c.layout) == ColourOrder::Bgr;
  for (int y = 0; y < c.sourceHeight; ++y) {
    for (int i = 0; i < c.sourceWidth * 3; ++i) rgb[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(random());
    for (int x = 0; x < c.sourceWidth; ++x) {
      for (int k = 0; k < 3; ++k) ordered[3 * x + k] = rgb[3 * x + (bgr ? 2 - k : k)];
    }
    exactAverage.AddRow(rgb.data());
    closeAverage.AddRow(ordered.data());
    ASSERT_EQ(closeAverage.RowsWritten(), exactAverage.RowsWritten()) << "source row " << y;
  }
  ASSERT_EQ(closeAverage.RowsWritten(), c.targetHeight);
  int worst = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) worst = std::max(worst, std::abs(exact[i] - close[i]));
  EXPECT_LE(worst, 1);
  for (int y = 0; y < c.targetHeight; ++y) {
    for (int i = c.targetWidth * bytes; i < stride; ++i) {
      ASSERT_EQ(close[static_cast<std::size_t>(y) * stride + i], Sentinel) << "padding of row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ShrinkResamplerTest,
    ::testing::Values(AverageCase{640, 480, 352, 288, kesto::imaging::PixelLayout::Rgb32},   // the common case
                      AverageCase{640, 480, 352, 288, kesto::imaging::PixelLayout::Rgb888},
                      AverageCase{353, 289, 352, 288, kesto::imaging::PixelLayout::Rgb32},   // barely smaller
                      AverageCase{1280, 1024, 352, 288, kesto::imaging::PixelLayout::Rgb32},  // five pixels across
                      AverageCase{1001, 77, 3, 2, kesto::imaging::PixelLayout::Rgb888}));     // hundreds

// The sums run in 16-bit integers with AVX2 where the processor has it and
// in single precision elsewhere; on noise, with odd sizes and a partial
// last batch, the two must agree within a level in both layouts.
TEST(PlanarShrinkerTest, BothVectorUnitsAgree) {
  using kesto::imaging::PlanarShrinker;
  if (PlanarShrinker::BestVectorUnit() == PlanarShrinker::VectorUnit::Plain) GTEST_SKIP() << "no AVX2 here";
  // A 641x479 picture in 4:2:0 as libjpeg's raw output holds it.
  const std::vector<kesto::imaging::PlaneShape> planes = {
      {641, 479, 648, 480, 1, 1}, {321, 240, 328, 240, 2, 2}, {321, 240, 328, 240, 2, 2}};
  const int width = 349;
  const int height = 285;
  for (const auto layout : {kesto::imaging::PixelLayout::Rgb32, kesto::imaging::PixelLayout::Rgb888}) {
    const int stride = width * kesto::imaging::BytesPerPixel(layout) + Padding;
    std::vector<std::uint8_t> drawn[2];
    const PlanarShrinker::VectorUnit units[] = {PlanarShrinker::VectorUnit::Plain,
                                                PlanarShrinker::VectorUnit::Avx2};
    for (int u = 0; u < 2; ++u) {
      drawn[u].assign(static_cast<std::size_t>(stride) * height, Sentinel);
      const RgbView target{drawn[u].data(), width, height, stride, layout};
      ASSERT_TRUE(PlanarShrinker::Takes(641, 479, planes, target));
      PlanarShrinker shrinker(units[u]);
      shrinker.Start(641, 479, planes, target);
      // As libjpeg hands them over: a row of blocks (16 luma rows, 8 of
      // each colour plane) per call, the shrinker told after each.
      std::mt19937 random(11);
      for (int call = 0; call < 30; ++call) {
        for (int p = 0; p < 3; ++p) {
          const int rows = p == 0 ? 16 : 8;
          for (int row = call * rows; row < (call + 1) * rows; ++row) {
            std::uint8_t* bytes = shrinker.Row(p, row);
            for (int x = 0; x < planes[static_cast<std::size_t>(p)].bufferWidth; ++x) {
              bytes[x] = static_cast<std::uint8_t>(random());
            }
          }
        }
        shrinker.Decoded(std::min(479, (call + 1) * 16));
      }
      ASSERT_EQ(shrinker.RowsWritten(), height);
    }
    int worst = 0;
    for (std::size_t i = 0; i < drawn[0].size(); ++i) worst = std::max(worst, std::abs(drawn[0][i] - drawn[1][i]));
    EXPECT_LE(worst, 1);
    for (const auto& pixels : drawn) {
      for (int y = 0; y < height; ++y) {
        for (int i = width * kesto::imaging::BytesPerPixel(layout); i < stride; ++i) {
          ASSERT_EQ(pixels[static_cast<std::size_t>(y) * stride + i], Sentinel) << "padding of row " << y;
        }
      }
    }
  }
}

// A picture shrunk in both directions goes through libjpeg's faster decode
// before the average. Against the exact decode averaged the same way it must
// keep a PSNR of 40 dB, whatever the encoder, sampling and coding: the
// writer's libjpeg, cjpeg with its own options and ffmpeg's encoder, on the
// recorder-like scene and on the test pattern's noise and hard edges.
enum class Encoder { Writer, Cjpeg, Ffmpeg };

struct ShrinkCase {
  const char* name;
  Encoder encoder;
  JpegKind kind;                   // for the writer
  std::vector<std::string> options;  // for cjpeg and ffmpeg
};

class JpegShrinkTest : public JpegPictureTest, public ::testing::WithParamInterface<ShrinkCase> {
 protected:
  // The image encoded by the case's encoder, or nothing when that encoder is
  // not installed.
  std::optional<std::vector<std::uint8_t>> EncodeAs(const ShrinkCase& c, const Image& image) {
    if (c.encoder == Encoder::Writer) return kesto::testing::EncodeJpeg(image, c.kind);
    const std::string ppm = dir_ / "picture.ppm";
    const std::string jpeg = dir_ / "encoded.jpg";
    kesto::testing::WritePpm(image, ppm);
    std::vector<std::string> command;
    if (c.encoder == Encoder::Cjpeg) {
      const std::string cjpeg = std::filesystem::path(kesto::testing::DjpegPath()).replace_filename("cjpeg").string();
      if (!std::filesystem::exists(cjpeg)) return std::nullopt;
      command = {cjpeg};
      command.insert(command.end(), c.options.begin(), c.options.end());
      command.insert(command.end(), {"-outfile", jpeg, ppm});
    } else {
      command = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", ppm};
      command.insert(command.end(), c.options.begin(), c.options.end());
      command.push_back(jpeg);
    }
    if (kesto::testing::RunChild({command}).ExitCode != 0) return std::nullopt;
    std::ifstream in(jpeg, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_P(JpegShrinkTest, StaysWithin40DecibelsOfTheExactAverage) {
  const ShrinkCase& c = GetParam();
  const kesto::writer::RgbPicture scene = kesto::writer::DrawScene(640, 480, 1234);
  const Image pictures[] = {Image{scene.Width, scene.Height, 3, scene.Rgb}, kesto::testing::TestPattern(640, 480)};
  for (const Image& image : pictures) {
    const auto bytes = EncodeAs(c, image);
    if (!bytes) GTEST_SKIP() << "the encoder is not installed";
    const std::string path = Write("picture.jpg", *bytes);
    const auto decoded = kesto::testing::DjpegDecode(path);
    ASSERT_TRUE(decoded);
    const Image exact = kesto::testing::AreaAverage(*decoded, 352, 288);

    JpegPicture picture;
    ASSERT_TRUE(picture.Load(path));
    Target target(352, 288);
    ASSERT_TRUE(picture.Draw(target.View()).ok);
    const double psnr = kesto::testing::Psnr(exact, target.Pixels());
    EXPECT_GE(psnr, 40.0) << "picture " << (&image - pictures);
    EXPECT_TRUE(target.PaddingUntouched());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, JpegShrinkTest,
    ::testing::Values(ShrinkCase{"Baseline420", Encoder::Writer, JpegKind::Baseline420, {}},
                      ShrinkCase{"Progressive420", Encoder::Writer, JpegKind::Progressive, {}},
                      ShrinkCase{"Arithmetic420", Encoder::Writer, JpegKind::Arithmetic, {}},
                      ShrinkCase{"Grayscale", Encoder::Writer, JpegKind::Grayscale, {}},
                      ShrinkCase{"CjpegRestarts444", Encoder::Cjpeg, JpegKind::Baseline420,
                                 {"-quality", "90", "-sample", "1x1", "-restart", "1"}},
                      ShrinkCase{"Ffmpeg422", Encoder::Ffmpeg, JpegKind::Baseline420,
                                 {"-pix_fmt", "yuvj422p", "-q:v", "3"}}),
    [](const ::testing::TestParamInfo<ShrinkCase>& info) { return std::string(info.param.name); });

// Colour pictures shrunk in both directions are averaged from libjpeg's
// planes, eight target rows and eight columns at a time. Odd picture sizes
// (a colour plane whose last sample covers one pixel), targets of partial
// batches and a tiny target must keep 40 dB, and the 32-bit pixels the
// window uses must carry exactly the colours of the 24-bit ones.
TEST_F(JpegPictureTest, ShrinkingKeepsItsColoursAtAnySizeAndLayout) {
  struct Size {
    int width, height;
  };
  const Size pictures[] = {{640, 480}, {641, 479}, {99, 75}};
  const Size targets[] = {{352, 288}, {349, 285}, {7, 5}};
  const JpegKind kinds[] = {JpegKind::Baseline420, JpegKind::Baseline444, JpegKind::Grayscale};
  for (const Size p : pictures) {
    for (const JpegKind kind : kinds) {
      const std::string path = Write("picture.jpg", Encode(p.width, p.height, kind));
      const auto decoded = kesto::testing::DjpegDecode(path);
      ASSERT_TRUE(decoded);
      JpegPicture picture;
      ASSERT_TRUE(picture.Load(path));
      for (const Size t : targets) {
        if (t.width >= p.width) continue;
        SCOPED_TRACE(std::to_string(p.width) + "x" + std::to_string(p.height) + " kind " +
                     std::to_string(static_cast<int>(kind)) + " into " + std::to_string(t.width) + "x" +
                     std::to_string(t.height));
        Target rgb(t.width, t.height);
        ASSERT_TRUE(picture.Draw(rgb.View()).ok);
        EXPECT_GE(kesto::testing::Psnr(kesto::testing::AreaAverage(*decoded, t.width, t.height), rgb.Pixels()), 40.0);
        EXPECT_TRUE(rgb.PaddingUntouched());

        const int stride = t.width * 4 + Padding;
        std::vector<std::uint8_t> words(static_cast<std::size_t>(stride) * t.height, Sentinel);
        ASSERT_TRUE(picture.Draw({words.data(), t.width, t.height, stride, kesto::imaging::PixelLayout::Rgb32}).ok);
        int mismatches = 0;
        for (int y = 0; y < t.height; ++y) {
          const std::uint8_t* row = words.data() + static_cast<std::size_t>(y) * stride;
          for (int x = 0; x < t.width; ++x) {
            std::uint32_t word;
            std::memcpy(&word, row + 4 * x, 4);
            const std::uint8_t* expected = rgb.bytes.data() + static_cast<std::size_t>(y) * rgb.stride + 3 * x;
            const std::uint32_t wanted = 0xFF000000u | expected[0] << 16 | expected[1] << 8 | expected[2];
            mismatches += word != wanted;
          }
          for (int i = t.width * 4; i < stride; ++i) mismatches += row[i] != Sentinel;
        }
        EXPECT_EQ(mismatches, 0);
      }
    }
  }
}

// --- damaged data ------------------------------------------------------------

// Damage the decoder passes over with a warning is drawn as decoded: exactly
// what djpeg makes of the same bytes, and visibly not the intact picture. A
// progressive picture cut short is where block smoothing shows.
TEST_F(JpegPictureTest, DamagedDataIsDrawnAsDecoded) {
  const std::vector<std::uint8_t> intact = Encode(352, 288);
  const std::size_t scan = *kesto::recording::FindJpegSegment(intact, 0xDA);
  const std::size_t middle = scan + (intact.size() - scan) / 2;
  const std::vector<std::uint8_t> progressive = Encode(352, 288, JpegKind::Progressive);

  const auto cut = [](const std::vector<std::uint8_t>& bytes, std::size_t size) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
  };
  std::vector<std::uint8_t> corrupt = intact;
  for (std::size_t i = 0; i < 48; ++i) corrupt[middle + i] = static_cast<std::uint8_t>((i * 37 + 11) % 255);

  const auto reference = kesto::testing::DjpegDecode(Write("intact.jpg", intact));
  ASSERT_TRUE(reference);
  const std::pair<const char*, std::vector<std::uint8_t>> damaged[] = {
      {"truncated.jpg", cut(intact, middle)},
      {"corrupt.jpg", corrupt},
      {"progressive-truncated.jpg", cut(progressive, progressive.size() * 2 / 5)},
  };
  for (const auto& [name, bytes] : damaged) {
    SCOPED_TRACE(name);
    const std::string path = Write(name, bytes);
    JpegPicture picture;
    ASSERT_TRUE(picture.Load(path));
    Target target(352, 288);
    const DrawResult result = picture.Draw(target.View());
    EXPECT_TRUE(result.ok);
    EXPECT_GT(result.warnings, 0);
    EXPECT_EQ(result.rowsWritten, 288);
    const auto expected = kesto::testing::DjpegDecode(path);
    ASSERT_TRUE(expected);
    EXPECT_EQ(kesto::testing::MaxDifference(target.Pixels(), *expected), 0);
    EXPECT_GT(kesto::testing::MaxDifference(target.Pixels(), *reference), 50);
  }
}

// --- loading -----------------------------------------------------------------

struct BadLoad {
  const char* name;
  std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t>& valid);
};

std::vector<std::uint8_t> WithFrameSize(std::vector<std::uint8_t> jpeg, int width, int height) {
  EXPECT_TRUE(kesto::testing::SetFrameSize(jpeg, width, height));
  return jpeg;
}

const BadLoad BadLoads[] = {
    {"garbage", [](const auto&) { return std::vector<std::uint8_t>(4000, 0x42); }},
    {"text", [](const auto&) { return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o', '\n'}; }},
    {"start marker only", [](const auto&) { return std::vector<std::uint8_t>{0xFF, 0xD8}; }},
    {"header cut before the first scan",
     [](const auto& valid) {
       const std::size_t scan = *kesto::recording::FindJpegSegment(valid, 0xDA);
       return std::vector<std::uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(scan));
     }},
    {"tables only, no frame",
     [](const auto& valid) {
       const std::size_t frame = *kesto::recording::FindJpegSegment(valid, 0xC0);
       std::vector<std::uint8_t> bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(frame));
       bytes.insert(bytes.end(), {0xFF, 0xD9});
       return bytes;
     }},
    {"65535 x 65535", [](const auto& valid) { return WithFrameSize(valid, 65535, 65535); }},
    {"8193 x 8", [](const auto& valid) { return WithFrameSize(valid, 8193, 8); }},
    {"8 x 8193", [](const auto& valid) { return WithFrameSize(valid, 8, 8193); }},
    {"larger than 16 MiB",
     [](const auto& valid) {
       std::vector<std::uint8_t> bytes = valid;
       bytes.resize(JpegPicture::MaxFileBytes + 1, 0);  // padding after the end marker
       return bytes;
     }},
};

TEST_F(JpegPictureTest, FailedLoadKeepsTheFormerPicture) {
  const std::string formerPath = Write("former.jpg", Encode(352, 288, JpegKind::Baseline444));
  const std::vector<std::uint8_t> valid = Encode(64, 48);
  for (const BadLoad& bad : BadLoads) {
    SCOPED_TRACE(bad.name);
    const std::vector<std::uint8_t> bytes = bad.make(valid);
    JpegPicture picture;
    ASSERT_TRUE(picture.Load(formerPath));
    EXPECT_FALSE(picture.Load(Write("bad.jpg", bytes)));
    EXPECT_FALSE(picture.LoadBytes(bytes.data(), bytes.size()));
    EXPECT_EQ(picture.Width(), 352);
    EXPECT_EQ(picture.Height(), 288);
    ExpectDrawsLikeDjpeg(picture, formerPath);
  }
  for (const std::string& path : {dir_ / "missing.jpg", dir_ / ""}) {
    SCOPED_TRACE(path);
    JpegPicture picture;
    ASSERT_TRUE(picture.Load(formerPath));
    EXPECT_FALSE(picture.Load(path));
    ExpectDrawsLikeDjpeg(picture, formerPath);
  }
}

TEST_F(JpegPictureTest, AcceptsPicturesAtTheLimits) {
  JpegPicture picture;
  const std::vector<std::uint8_t> wide = WithFrameSize(Encode(64, 48), 8192, 8);
  EXPECT_TRUE(picture.LoadBytes(wide.data(), wide.size()));
  EXPECT_EQ(picture.Width(), 8192);
  EXPECT_EQ(picture.Height(), 8);

  std::vector<std::uint8_t> padded = Encode(352, 288);
  padded.resize(JpegPicture::MaxFileBytes, 0);
  const std::string path = Write("padded.jpg", padded);
  ASSERT_TRUE(picture.Load(path));
  EXPECT_EQ(picture.Width(), 352);
  ExpectDrawsLikeDjpeg(picture, path);
}

TEST_F(JpegPictureTest, LoadBytesDrawsThePictureInMemory) {
  const std::vector<std::uint8_t> bytes = Encode(352, 288, JpegKind::Progressive);
  JpegPicture picture;
  ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
  ExpectDrawsLikeDjpeg(picture, Write("same.jpg", bytes));
}

// An empty file loads (there is no header to refuse) but cannot be drawn;
// neither can a picture that was never loaded.
TEST_F(JpegPictureTest, EmptyPictureLoadsButFailsToDraw) {
  JpegPicture neverLoaded;
  JpegPicture empty;
  ASSERT_TRUE(empty.Load(Write("picture.jpg", Encode(352, 288))));
  ASSERT_TRUE(empty.Load(Write("empty.jpg", {})));
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Height(), 0);
  for (JpegPicture* picture : {&neverLoaded, &empty}) {
    Target target(352, 288);
    const DrawResult result = picture->Draw(target.View());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, JERR_INPUT_EMPTY);
    EXPECT_EQ(result.rowsWritten, 0);
    EXPECT_TRUE(target.UntouchedFrom(0));
  }
}

// --- fatal decoding errors ---------------------------------------------------

struct FatalCase {
  const char* name;
  std::vector<std::uint8_t> (*make)(const std::vector<std::uint8_t>& valid);
  int errorCode;
  bool allRowsDecoded;  // the error comes only after the last row
};

const FatalCase FatalCases[] = {
    {"quantisation table never defined",
     [](const auto& valid) {
       std::vector<std::uint8_t> bytes = valid;
       bytes[*kesto::recording::FindJpegSegment(bytes, 0xC0) + 12] = 3;  // first component's table number
       return bytes;
     },
     JERR_NO_QUANT_TABLE, false},
    {"Huffman table with more codes than lengths allow",
     [](const auto& valid) {
       std::vector<std::uint8_t> bytes = valid;
       std::uint8_t* counts = &bytes[*kesto::recording::FindJpegSegment(bytes, 0xC4) + 5];  // codes per length 1..16
       for (int length = 15; length >= 1; --length) {
         if (counts[length] >= 3) {  // move three codes to length 1, keeping the total
           counts[length] = static_cast<std::uint8_t>(counts[length] - 3);
           counts[0] = static_cast<std::uint8_t>(counts[0] + 3);
           break;
         }
       }
       return bytes;
     },
     JERR_BAD_HUFF_TABLE, false},
    {"second frame header after the scan",
     [](const auto& valid) {
       const std::size_t frame = *kesto::recording::FindJpegSegment(valid, 0xC0);
       const std::size_t length = 2 + static_cast<std::size_t>((valid[frame + 2] << 8) | valid[frame + 3]);
       std::vector<std::uint8_t> bytes(valid.begin(), valid.end() - 2);  // without the end marker
       bytes.insert(bytes.end(), valid.begin() + static_cast<std::ptrdiff_t>(frame),
                    valid.begin() + static_cast<std::ptrdiff_t>(frame + length));
       bytes.insert(bytes.end(), {0xFF, 0xD9});
       return bytes;
     },
     JERR_SOF_DUPLICATE, true},
};

// A fatal error fails the draw with libjpeg's message code; the target holds
// the rows finished before it and nothing else; the picture stays usable.
// Both ways into the 352x288 picture: a frame of its size decoded straight
// in, which an intact draw does exactly as djpeg, and a 640x480 frame
// shrunk from its planes.
TEST_F(JpegPictureTest, FatalErrorReportsTheCodeAndWritesOnlyFinishedRows) {
  for (const auto& [width, height] : {std::pair{352, 288}, std::pair{640, 480}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    const std::vector<std::uint8_t> valid = Encode(width, height);
    JpegPicture intactPicture;
    ASSERT_TRUE(intactPicture.LoadBytes(valid.data(), valid.size()));
    if (width == 352) ExpectDrawsLikeDjpeg(intactPicture, Write("intact.jpg", valid));
    Target intact(352, 288);
    ASSERT_TRUE(intactPicture.Draw(intact.View()).ok);
    for (const FatalCase& fatal : FatalCases) {
      SCOPED_TRACE(fatal.name);
      const std::vector<std::uint8_t> bytes = fatal.make(valid);
      JpegPicture picture;
      ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
      Target target(352, 288);
      const DrawResult result = picture.Draw(target.View());
      EXPECT_FALSE(result.ok);
      EXPECT_EQ(result.errorCode, fatal.errorCode);
      EXPECT_EQ(result.rowsWritten, fatal.allRowsDecoded ? 288 : 0);
      EXPECT_TRUE(target.UntouchedFrom(result.rowsWritten));
      if (fatal.allRowsDecoded) {
        EXPECT_EQ(kesto::testing::MaxDifference(target.Pixels(), intact.Pixels()), 0);
      }

      const DrawResult again = picture.Draw(target.View());
      EXPECT_EQ(again.errorCode, fatal.errorCode);
      ASSERT_TRUE(picture.LoadBytes(valid.data(), valid.size()));
      Target redrawn(352, 288);
      ASSERT_TRUE(picture.Draw(redrawn.View()).ok);
      EXPECT_EQ(kesto::testing::MaxDifference(redrawn.Pixels(), intact.Pixels()), 0);
    }
  }
}

// A progressive picture needs all its coefficients in memory; one claiming
// 8000 x 8000 pixels would need hundreds of MB, beyond the decoder's cap.
TEST_F(JpegPictureTest, HugeProgressivePictureFailsCleanly) {
  const std::vector<std::uint8_t> bytes = WithFrameSize(Encode(320, 240, JpegKind::Progressive), 8000, 8000);
  JpegPicture picture;
  ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
  Target target(352, 288);
  const DrawResult result = picture.Draw(target.View());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorCode, JERR_NO_BACKING_STORE);
  EXPECT_TRUE(target.UntouchedFrom(0));
}

TEST_F(JpegPictureTest, RefusesUnusableTargets) {
  const std::vector<std::uint8_t> bytes = Encode(64, 48);
  JpegPicture picture;
  ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
  std::vector<std::uint8_t> buffer(64 * 48 * 3, Sentinel);
  for (const RgbView& view : {RgbView{nullptr, 64, 48, 192}, RgbView{buffer.data(), 0, 48, 192},
                              RgbView{buffer.data(), 64, -1, 192}, RgbView{buffer.data(), 64, 48, 191}}) {
    const DrawResult result = picture.Draw(view);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.errorCode, 0);
  }
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(64 * 48 * 3, Sentinel));
}

// --- memory ------------------------------------------------------------------

struct ProbeReport {
  bool loaded = false, ok = false;
  int errorCode = 0, rowsWritten = 0, warnings = 0;
  long hwmBeforeKb = 0, hwmAfterKb = 0, peakBeforeKb = 0, peakAfterKb = 0;
};

// Loads and draws the file in a fresh process, so peak figures (resident and
// virtual) belong to this one picture alone.
std::optional<ProbeReport> Probe(const kesto::testing::TempFolder& dir, const std::string& jpegPath) {
  const std::string out = dir / "probe.txt";
  const kesto::testing::ChildCommand probe{{KESTO_MEMORY_PROBE_PATH, jpegPath}, kesto::testing::Stream::Null(),
                                           kesto::testing::Stream::File(out)};
  if (kesto::testing::RunChild(probe).ExitCode != 0) return std::nullopt;
  std::ifstream in(out);
  ProbeReport r;
  if (!(in >> r.loaded >> r.ok >> r.errorCode >> r.rowsWritten >> r.warnings >> r.hwmBeforeKb >> r.hwmAfterKb >>
        r.peakBeforeKb >> r.peakAfterKb)) {
    return std::nullopt;
  }
  return r;
}

TEST_F(JpegPictureTest, HostileHeadersKeepMemorySmall) {
  constexpr long LimitKb = 32 * 1024;
  // About 65 KB of real entropy data under a header claiming 8000 x 8000.
  std::vector<std::uint8_t> baseline = Encode(280, 216, JpegKind::Baseline444, 98);
  ASSERT_GT(baseline.size(), 40000u);
  ASSERT_LT(baseline.size(), 65536u);
  ASSERT_TRUE(kesto::testing::SetFrameSize(baseline, 8000, 8000));
  const std::vector<std::uint8_t> progressive =
      WithFrameSize(Encode(360, 270, JpegKind::Progressive, 98), 8000, 8000);
  const std::vector<std::uint8_t> enormous = WithFrameSize(Encode(360, 270), 65535, 65535);

  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    bool loads, draws;
  };
  for (const Case& c : {Case{"baseline 8000 x 8000", baseline, true, true},
                        Case{"progressive 8000 x 8000", progressive, true, false},
                        Case{"65535 x 65535", enormous, false, false}}) {
    SCOPED_TRACE(c.name);
    const auto report = Probe(dir_, Write("hostile.jpg", c.bytes));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->loaded, c.loads);
    EXPECT_EQ(report->ok, c.draws);
    if (c.draws) {
      EXPECT_EQ(report->rowsWritten, 288);
    }
    const long residentKb = report->hwmAfterKb - report->hwmBeforeKb;
    const long virtualKb = report->peakAfterKb - report->peakBeforeKb;
    std::printf("[ memory   ] %s: %zu bytes, draw %s (error %d, %d warnings), peak resident +%ld kB, "
                "peak virtual +%ld kB\n",
                c.name, c.bytes.size(), report->ok ? "ok" : "failed", report->errorCode, report->warnings,
                residentKb, virtualKb);
    EXPECT_LT(residentKb, LimitKb);
    EXPECT_LT(virtualKb, LimitKb);
  }
}

}  // namespace

namespace {

TEST_F(JpegPictureTest, APictureOfEndlessEmptyScansFailsToDraw) {
  const std::vector<std::uint8_t> progressive = Encode(64, 48, JpegKind::Progressive);
  struct Case {
    int extra;
    bool draws;
  };
  for (const Case c : {Case{20, true}, Case{JpegPicture::MaxScans + 1, false}, Case{3000, false}}) {
    SCOPED_TRACE(c.extra);
    const std::vector<std::uint8_t> bytes = kesto::testing::WithEmptyScans(progressive, c.extra);
    JpegPicture picture;
    ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
    Target target(64, 48);
    const DrawResult result = picture.Draw(target.View());
    EXPECT_EQ(result.ok, c.draws) << "error " << result.errorCode;
    if (!c.draws) {
      EXPECT_EQ(result.errorCode, JERR_BAD_SCAN_SCRIPT);
    }
  }
}

// Pixels times scans are bounded: a large picture of many empty scans is
// refused as it starts, before any row, while a small one of as many scans
// draws.
TEST_F(JpegPictureTest, AWorkBudgetStopsLargePicturesOfManyScansAtOnce) {
  struct Case {
    int side;
    bool draws;
  };
  for (const Case c : {Case{1024, true}, Case{4096, false}}) {
    SCOPED_TRACE(c.side);
    const auto bytes = kesto::testing::WithEmptyScans(
        kesto::testing::SceneJpeg(c.side, c.side, {JpegKind::GrayscaleProgressive, 75}), 20);
    JpegPicture picture;
    ASSERT_TRUE(picture.LoadBytes(bytes.data(), bytes.size()));
    Target target(352, 288);
    const auto start = std::chrono::steady_clock::now();
    const DrawResult result = picture.Draw(target.View());
    std::printf("[ budget   ] %d x %d in 21 scans: %s after %.3f s\n", c.side, c.side, result.ok ? "drawn" : "refused",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    EXPECT_EQ(result.ok, c.draws);
    EXPECT_EQ(result.tooCostly, !c.draws);
    if (!c.draws) {
      EXPECT_EQ(result.errorCode, 0);
      EXPECT_EQ(result.rowsWritten, 0);
    }
  }
}

}  // namespace

namespace {

// --- drawing a part ------------------------------------------------------------

TEST_F(JpegPictureTest, DrawsAPartAsSquaresOfDjpegsPixelsAndRefusesAPartOutside) {
  const std::string path = Write("picture.jpg", Encode(640, 480));
  const auto decoded = kesto::testing::DjpegDecode(path);
  ASSERT_TRUE(decoded);
  JpegPicture picture;
  ASSERT_TRUE(picture.Load(path));
  // 3, 2 and 2.5 target pixels a frame pixel: each target pixel is the
  // frame pixel its centre falls on, into a 24-bit target with padded rows.
  struct Case {
    kesto::imaging::PartRect source;
    int width, height;
  };
  for (const Case& c : {Case{{100, 50, 40, 30}, 120, 90}, Case{{0, 0, 320, 240}, 640, 480},
                        Case{{600.5, 470.25, 39.5, 9.75}, 99, 24}}) {
    Target target(c.width, c.height);
    ASSERT_TRUE(picture.DrawPart(c.source, target.View(), kesto::imaging::Enlarging::Squares).ok);
    EXPECT_TRUE(target.PaddingUntouched());
    const Image shown = target.Pixels();
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int fx = static_cast<int>(c.source.x + (x + 0.5) * c.source.width / c.width);
        const int fy = static_cast<int>(c.source.y + (y + 0.5) * c.source.height / c.height);
        ASSERT_EQ(std::memcmp(shown.Row(y) + x * 3, decoded->Row(fy) + fx * 3, 3), 0) << x << "," << y;
      }
    }
  }
  // The picture at its own size is an exact copy; a part reaching out of
  // the picture draws nothing.
  Target whole(640, 480);
  ASSERT_TRUE(picture.DrawPart({0, 0, 640, 480}, whole.View(), kesto::imaging::Enlarging::Squares).ok);
  EXPECT_EQ(kesto::testing::MaxDifference(whole.Pixels(), *decoded), 0);
  Target outside(50, 50);
  EXPECT_FALSE(picture.DrawPart({620, 0, 40, 40}, outside.View(), kesto::imaging::Enlarging::Squares).ok);
  EXPECT_TRUE(outside.UntouchedFrom(0));
}

}  // namespace
