// Export: the good frames of a stretch as an MJPEG video, the JPEG data of
// each frame copied into the container unchanged. The frame rate comes from
// the stamps unless given; the recording's start goes into the container's
// creation time. The video appears under its name only when complete, and
// never over an existing file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "platform/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "recording/timeline.h"

namespace kesto::jobs {

struct Container {
  const char* Extension;  // ".mkv"
  const char* Name;       // libavformat's: "matroska"
};

// The container an output file's extension asks for (.mkv, .avi or .mp4,
// any letter case), or none.
const Container* ContainerOf(const std::string& path);

struct FrameRate {
  int Num = 1;
  int Den = 1;
  double Value() const { return static_cast<double>(Num) / Den; }
  std::string Text() const { return std::to_string(Num) + "/" + std::to_string(Den); }
};

// A positive decimal number of frames per second up to 1000, kept to a
// thousandth; nothing for any other text.
std::optional<FrameRate> ParseFrameRate(const std::string& text);

// The rate the stamps tell: frames per second of recording in the stretches
// between breaks; one frame per second when no time passes in any stretch.
FrameRate RateFromStamps(const recording::Timeline& timeline);

struct ExportRequest {
  std::string Out;  // the video file
  const Container* Format = nullptr;
  std::optional<recording::FrameBound> From, To;  // the recording's ends when missing
  std::optional<FrameRate> Rate;                  // from the stamps when missing
};

struct ExportReport {
  recording::FrameSpan Span;
  FrameRate Rate;
  bool RateGiven = false;
  std::optional<recording::StampTime> Start;  // the first real stamp of the stretch
  std::int64_t Written = 0;
  SkippedFrames Skipped;  // not good, so left out
  bool Cancelled = false;  // stopped early; nothing was written
};

// The report of a written video, or why there is none ("WHERE: what").
platform::Result<ExportReport> Export(recording::ReadableRecording& recording, const ExportRequest& request,
                                      const JobControl& control);

}  // namespace kesto::jobs
