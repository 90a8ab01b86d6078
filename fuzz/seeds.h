// Seed inputs for the fuzz targets, built with the recording writer and
// libjpeg: good recordings and rings, the broken slots and index values the
// player must survive, and real JPEG pictures of every kind a slot may hold.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesto::fuzz {

struct Seed {
  std::string Name;
  std::vector<std::uint8_t> Bytes;
};

// Inputs in the layout of fuzz_input.h.
std::vector<Seed> RecordingSeeds();
// Whole ".tag" files.
std::vector<Seed> TagFileSeeds();
// JPEG files of at most 65535 bytes, what one slot can hold.
std::vector<Seed> JpegSeeds();

// JPEG encodings the seeds use; the robustness tests build their hostile
// pictures from them too.
enum class JpegKind {
  Baseline420,
  Baseline444,
  Progressive,
  Grayscale,
  GrayscaleProgressive,
  Cmyk,
  Restarts,
  Arithmetic,
};

// The writer's test scene at width x height, encoded as kind.
std::vector<std::uint8_t> SceneJpeg(int width, int height, JpegKind kind, int quality = 75);

// Rewrites the size in the picture's start-of-frame segment; false when the
// picture has none before its first scan.
bool SetJpegFrameSize(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height);

}  // namespace kesto::fuzz
