// Seeds of the clip timing and JPEG size targets: the timings export meets
// (a second crowded past its ticks, steps of years, stamps that swing from
// 2000 to 2255, a constant rate) and the first pictures that start a video
// (too small, larger than it takes, 64 million pixels in a few bytes).
#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <string>

#include "fuzz/seeds.h"
#include "tests/support/jpeg_fixtures.h"

namespace kesto::fuzz {
namespace {

using writer::JpegKind;

// Clip timing input (export_bodies.cpp): gap (5 bytes), flags, [rate (3
// bytes)], first stamp (4 bytes), then records of count - 1, mode and a
// 16-bit value, then the overlay's stamp (5 bytes) and picture size.
struct ClipInput {
  std::vector<std::uint8_t> Bytes;
  ClipInput(std::uint64_t gap, std::uint8_t flags, std::uint32_t rate = 0) {
    Put(gap, 5);
    Bytes.push_back(flags);
    if (flags & 1) Put(rate, 3);
    Put(3600, 4);
  }
  void Put(std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) Bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  ClipInput& Frames(int count, std::uint8_t mode, std::int16_t value) {
    Bytes.push_back(static_cast<std::uint8_t>(count - 1));
    Bytes.push_back(mode);
    Put(static_cast<std::uint16_t>(value), 2);
    return *this;
  }
  Seed Named(const std::string& name, std::uint16_t width = 352, std::uint16_t height = 288) {
    Put(123456789, 5);
    Put(width - 2u, 2);
    Put(height - 2u, 2);
    return {name, Bytes};
  }
};

constexpr std::uint64_t WidestGap = 8078572800;

}  // namespace

std::vector<Seed> ClipTimingSeeds() {
  std::vector<Seed> seeds;
  seeds.push_back(ClipInput(10, 0).Frames(3, 0, 0).Frames(3, 0, 1).Frames(2, 0, 1).Frames(1, 0, 7200).Named("stamps"));
  seeds.push_back(ClipInput(10, 0).Frames(256, 0, 0).Frames(256, 0, 0).Frames(256, 0, 0).Frames(256, 0, 0)
                      .Frames(256, 0, 0).Frames(1, 0, 1).Named("crowded-second-ms"));
  seeds.push_back(ClipInput(10, 2).Frames(7, 0, 1).Frames(11, 0, 1).Frames(13, 0, 1).Frames(16, 0, 1)
                      .Frames(1, 0, 2000).Named("fine-ticks"));
  seeds.push_back(ClipInput(WidestGap, 0).Frames(1, 0x80, 0).Frames(1, 0x81, 0).Frames(1, 0x80, 1)
                      .Frames(1, 0x81, 1).Frames(2, 0x80, 2).Named("swing-2000-2255"));
  seeds.push_back(ClipInput(WidestGap, 2).Frames(3, 0, 0).Frames(1, 31, 30000).Frames(1, 33, 30000)
                      .Frames(1, 0x40 | 20, -1).Named("steps-of-years"));
  seeds.push_back(ClipInput(10, 0).Frames(2, 0xC0, 0).Frames(2, 0, 0).Frames(1, 0xC0, 0).Named("no-real-stamps"));
  seeds.push_back(ClipInput(10, 1, 12500).Frames(20, 0, 1).Frames(5, 0, -100).Named("constant-rate"));
  seeds.push_back(ClipInput(10, 1, 1000000).Frames(256, 0, 1).Named("fastest-rate", 2, 2));
  seeds.push_back(ClipInput(0, 0).Frames(1, 0, 0).Named("one-frame-tiny-picture", 3, 5));
  return seeds;
}

std::vector<Seed> JpegSizeSeeds() {
  std::vector<Seed> seeds;
  for (const auto& [name, width, height] : {std::tuple{"scene-320x240", 320, 240}, std::tuple{"tiny-1x1", 1, 1},
                                            std::tuple{"tiny-2x2", 2, 2}, std::tuple{"narrow-16x4", 16, 4},
                                            std::tuple{"wide-4100x20", 4100, 20}}) {
    seeds.push_back({name, testing::SceneJpeg(width, height, {JpegKind::Baseline420})});
  }
  for (const auto& [name, kind, width, height] :
       {std::tuple{"arithmetic-8192x8192", JpegKind::Arithmetic, 8192, 8192},
        std::tuple{"progressive-4096x4096", JpegKind::Progressive, 4096, 4096},
        std::tuple{"baseline-65535x65535", JpegKind::Baseline420, 65535, 65535},
        std::tuple{"baseline-65535x3", JpegKind::Baseline420, 65535, 3},
        std::tuple{"grayscale-5000x17", JpegKind::Grayscale, 5000, 17}}) {
    std::vector<std::uint8_t> jpeg = testing::SceneJpeg(64, 48, {kind});
    testing::SetFrameSize(jpeg, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
    seeds.push_back({name, jpeg});
  }
  return seeds;
}

}  // namespace kesto::fuzz
