// JPEG pictures for fixtures: the writer's test scene at any size in any
// kind of encoding, and headers that lie about the picture's size. The
// header is walked with the recording core's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "writer/test_picture.h"

namespace kesto::testing {

// The writer's scene of frame 3 at width x height, any size from 1 x 1 up
// (pictures smaller than the scene's 64 x 48 are cut from it, repeated
// where one side is larger), encoded as asked.
std::vector<std::uint8_t> SceneJpeg(int width, int height, const writer::JpegEncoding& encoding);

// A flat grey picture of width x height made by libjpeg-turbo's cjpeg with
// its options ("-arithmetic -sample 1x1"), the samples streamed to it, so a
// picture of any size costs no memory here; scratch holds the file. Empty
// when cjpeg fails.
std::vector<std::uint8_t> FlatJpeg(const std::string& scratch, int width, int height, const std::string& options);

// Rewrites the picture size in the frame header, leaving the data as it is;
// false when the header holds no frame header before the first scan.
bool SetFrameSize(std::vector<std::uint8_t>& jpeg, std::uint16_t width, std::uint16_t height);

// A progressive picture followed by extra copies of its first scan, each a
// bare scan header without data: libjpeg passes over them with warnings, but
// each one costs a pass over the whole picture.
std::vector<std::uint8_t> WithEmptyScans(const std::vector<std::uint8_t>& progressive, int extra);

}  // namespace kesto::testing
