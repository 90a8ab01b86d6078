// Frames a job found fault with, each with where it lies and why: the
// report verify, extract and export all give of the frames they left out
// (bad, unreadable) and of the incomplete ones they kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/frame_ranges.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct FrameProblem {
  std::int32_t Frame = 0;
  std::string Where;  // "…/record_1.tag: slot 3", or "PATH: frame N"
  std::string What;   // the verdict, or why the frame was not written
  std::optional<recording::StampTime> When;  // the frame's own stamp, when its header is valid and names a time
};

// The frames as ranges, and the first ListedProblems of them with their
// reasons: a damaged recording of half a million frames costs no more
// memory than one with a thousand bad ones.
struct SkippedFrames {
  static constexpr std::size_t ListedProblems = 1000;

  recording::FrameRanges Frames;
  std::vector<FrameProblem> Problems;  // the first ListedProblems, in frame order

  // Adds a frame that was read and is not good.
  void Add(const recording::FrameReader& reader, const recording::FrameHeaderRead& read) {
    Add(read.Frame, reader.Where(read), read.Problem, read.HeaderValid ? read.When : std::nullopt);
  }
  void Add(std::int32_t frame, std::string where, std::string what,
           std::optional<recording::StampTime> when = std::nullopt) {
    Frames.Add(frame);
    if (Problems.size() < ListedProblems) Problems.push_back({frame, std::move(where), std::move(what), when});
  }
  // Frames beyond the listed ones.
  std::int64_t Unlisted() const { return Frames.Count() - static_cast<std::int64_t>(Problems.size()); }
};

}  // namespace kesto::jobs
