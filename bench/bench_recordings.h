// The recordings the benchmarks play: wrapped four-file rings written with
// the recording writer, one per picture size, kept between runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesto::bench {

using JpegBytes = std::vector<std::uint8_t>;

struct Ring {
  std::string Folder;  // ends in '/'
  int Width = 0;
  int Height = 0;
  std::int32_t TotalFrames = 0;
};

// Writes under root (unless an earlier run finished writing it) a ring of
// four data files of 512 slots that has wrapped, the recorder writing file 2,
// so the frames start inside a file and run through all four. Every slot
// holds a width x height picture of the writer's moving scene.
Ring EnsureRing(const std::string& root, int width, int height);

// Writes under root (unless an earlier run finished writing it) a one-file
// recording of `frames` width x height pictures of the moving scene, stamped
// perSecond frames to a second, as a camera writing several a second does.
Ring EnsurePacedRecording(const std::string& root, int width, int height, int perSecond, int frames);

// The JPEG bytes of the given frames, read through the recording library
// exactly as the player reads them.
std::vector<JpegBytes> ReadPictures(const Ring& ring, const std::vector<std::int32_t>& frames);

}  // namespace kesto::bench
