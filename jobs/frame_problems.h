// The frames a job found not good, each with where it lies and why: the
// report verify, extract and export all give.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/frame_ranges.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct FrameProblem {
  std::int32_t Frame = 0;
  std::string Where;  // "…/record_1.tag: slot 3", or "PATH: frame N"
  std::string What;   // the reader's verdict
};

struct SkippedFrames {
  recording::FrameRanges Frames;
  std::vector<FrameProblem> Problems;

  // Adds a frame that was read and is not good.
  void Add(const recording::FrameReader& reader, const recording::FrameHeaderRead& read) {
    Frames.Add(read.Frame);
    Problems.push_back({read.Frame, reader.Where(read), read.Problem});
  }
};

}  // namespace kesto::jobs
