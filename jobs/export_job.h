// Export: the frames of a stretch that the window shows as a video, by default MJPEG with the
// JPEG data of each frame copied into the container unchanged, or H.264 with
// the date and time drawn into each frame (by default in a band below the
// picture, with the frame number). Each frame is shown at its stamp's time
// (see clip_timing.h) unless a constant rate is given; breaks in the
// recording become chapters; mkv and mp4 carry a subtitle track with each
// frame's date and time and number (see time_cue.h). It may hold chosen pieces of the stretch
// alone, a chapter each. The first stamp, a reading of the computer's
// local clock, goes into the container's creation time in UTC. The video
// appears under its name only when complete, and never over an existing
// file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/activity_job.h"
#include "jobs/frame_problems.h"
#include "jobs/job_control.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"
#include "recording/timeline.h"
#include "video/time_place.h"

namespace kesto::jobs {

struct Container {
  const char* Extension;  // ".mkv"
  const char* Name;       // libavformat's: "matroska"
  const char* Shown;      // to the user: "AVI"
  std::int64_t TickLimit;  // the finest ticks a second it places frames on (clip_timing.h)
  // The longest one frame may be held: a longer step between stamps is
  // closed up like a break.
  std::int64_t LongestHoldSeconds;
};

// AVI writes an empty index entry for every tick a frame is held, so a step
// of years there would write billions. Its longest hold is the default gap,
// so that a default export keeps the same steps in every container: at
// most 10,000 empty entries a step.
inline constexpr std::int64_t AviLongestHoldSeconds = 10;
// mp4 keeps each frame's duration in 32 bits of its track's ticks, at most
// a microsecond each (clip_timing.h, h264_encoder.cpp): 2^31 - 1 us.
inline constexpr std::int64_t Mp4LongestHoldSeconds = 2147;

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

// Whether a container can carry the time track and H.264 (mkv and mp4; AVI
// neither).
bool CarriesTimeTrack(const Container& format);
bool CarriesH264(const Container& format);

struct ExportRequest {
  std::string Out;  // the video file
  const Container* Format = nullptr;
  std::optional<recording::FrameBound> From, To;  // the recording's ends when missing
  std::optional<FrameRate> Rate;                  // a constant rate; the stamps' timing when missing
  std::int64_t GapSeconds = 10;                   // a longer step between stamps is a break
  bool TimeTrack = true;                          // ignored where the container has none
  bool H264 = false;                              // re-encoded, the time drawn in; mkv and mp4 only
  video::TimePlace Time = video::TimePlace::Below;  // where H.264 draws it
  // When given, only these stretches of the span go in (the activity's
  // events), each a chapter, the time between them closed up.
  std::optional<std::vector<recording::FrameSpan>> Pieces;
  // Threads judging the frames, each with its own files and decoder, while
  // the job's own thread writes them in order; 0 is one per processor but
  // one. The video is the same whatever the number.
  int Threads = 0;
  // An activity scan of the same recording, when one was made (the
  // window's, or the one the events came from): a frame it compared drew
  // cleanly there, so while its slot holds the stamp the scan saw, its
  // picture is not decoded again.
  std::shared_ptr<const ActivityScan> Scanned;
};

struct ExportReport {
  recording::FrameSpan Span;
  std::optional<FrameRate> Rate;              // the constant rate asked for, if any
  // The gap that made breaks: the one asked for, or the container's
  // longest hold when that is shorter.
  std::int64_t GapSeconds = 0;
  std::optional<recording::StampTime> Start;  // the first real stamp of the stretch
  // The breaks the clip crosses: the first Timeline::ListedBreaks of them,
  // and how many in all.
  std::vector<recording::TimelineBreak> Breaks;
  std::int64_t BreakCount = 0;
  bool TimeTrack = false;  // whether the video carries one
  bool H264 = false;
  // creation_time: Start read as the computer's local time, in UTC, with
  // the offset from UTC that applied (seconds east); none without a start.
  std::optional<std::string> CreationTime;  // "YYYY-MM-DDTHH:MM:SSZ"
  std::int64_t UtcOffsetSeconds = 0;
  double DurationSeconds = 0;  // from the first written frame's start to the last one's end
  std::int64_t Written = 0;
  // The pictures' size, from the first frame that went in (0 x 0 when none).
  int Width = 0, Height = 0;
  // H.264: where the time is drawn, and the lines of the band below the
  // pictures that holds it (0 in a corner): the video is Height + BandHeight
  // tall.
  video::TimePlace Time = video::TimePlace::Below;
  int BandHeight = 0;
  // H.264: frames of another size than the first, scaled into it keeping
  // their aspect. Copied frames of another size are skipped instead.
  std::int64_t Scaled = 0;
  SkippedFrames Skipped;  // bad or unreadable, or not fit for the video, so left out
  SkippedFrames Incomplete;  // written, though the decoder warned about their pictures
  bool Cancelled = false;  // stopped early; nothing was written
};

// The report of a written video, or why there is none ("WHERE: what").
os::Result<ExportReport> Export(recording::ReadableRecording& recording, const ExportRequest& request,
                                      const JobControl& control);

}  // namespace kesto::jobs
