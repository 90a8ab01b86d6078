// When each frame of an exported clip is shown. By default the stamps say:
// the frames of one stamped second are spread evenly over it (n frames at
// 0, 1/n, ... (n-1)/n s), and a step of a few seconds between stamps stays
// that long in the clip. A break (a step backwards, or longer than the gap)
// is not kept: the clip goes on one frame interval of the second before it
// later, and a chapter named after the new stamp marks the place. With a
// constant rate, frame k is at k / rate instead, breaks still marked.
//
// A clip may be made of pieces, stretches of the recording apart (the
// activity's events): each starts a chapter, and the time between them is
// closed up like a break.
//
// A frame whose stamp names no real date-time counts as part of the second
// before it (or, at the start, of the first real one).
//
// Every frame starts on a whole tick, later than the one before, in the
// finest tick the container keeps: a second holding more frames than it
// has ticks lasts one tick a frame instead. A clip never runs past
// MaxClipSeconds: a step that would carry it further closes up like a
// break, so no time overflows whatever the stamps and the gap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recording/stamp_time.h"
#include "recording/timeline.h"

namespace kesto::jobs {

inline constexpr std::int64_t MicrosPerSecond = 1000000;

// About 136 years: its nanoseconds (matroska's chapters) still fit 63 bits.
inline constexpr std::int64_t MaxClipSeconds = std::int64_t{1} << 32;

// The ticks a second a container places frames on: matroska's muxer keeps
// milliseconds, and each AVI tick is an index entry, so a finer one costs
// memory for every second of the clip; mp4's time scale is free.
inline constexpr std::int64_t MillisecondTicks = 1000;
// Microseconds, so that every frame's time track entry is distinct too.
inline constexpr std::int64_t FineTicks = MicrosPerSecond;

struct ClipChapter {
  std::int64_t StartUs = 0;
  std::int64_t EndUs = 0;
  std::string Title;  // the stamp that begins it, as the window shows it
};

struct ClipFrame {
  std::int32_t Frame = 0;
  std::int64_t StartUs = 0;
  std::int64_t DurationUs = 0;
  std::int64_t Start = 0;     // in ticks, exact
  std::int64_t Duration = 0;  // in ticks
  // Where the clip closes up a break (or the time between pieces) right
  // before this frame: the recording time it leaves out, the step between
  // the stamps either side (negative where the clock went back); 0
  // elsewhere, and where the step is unknown.
  std::int64_t ClosedUpSeconds = 0;
};

struct ClipPlan {
  std::vector<ClipFrame> Frames;  // in the recording's order
  std::vector<ClipChapter> Chapters;  // the first one at 0; none for an empty clip
  recording::Timeline Timeline{0};  // the breaks the clip crosses
  // Ticks per second that place every frame: the least common multiple of
  // the frames per stamped second when the container keeps it, else the
  // finest of 1000 x 2^k the container keeps that parts the fullest second.
  // For a constant rate, the rate's own period.
  std::int64_t TickNum = 1, TickDen = 1000;  // one tick is TickNum / TickDen s
  std::int64_t DurationUs() const { return Frames.empty() ? 0 : Frames.back().StartUs + Frames.back().DurationUs; }
};

// Where the k-th of n frames sharing one stamped second starts in it, in
// ticks of 1/ticks s: spread evenly, or a tick a frame when the second holds
// more frames than ticks. Playback at the recording's pace places frames by
// the same rule.
std::int64_t PlaceInSecond(std::int64_t k, std::int64_t n, std::int64_t ticks);

// Collects the frames of a clip, each with its stamp, then places them.
// A stamp as the window shows it: "2024/12/31 23:40:05".
std::string ShownStamp(const recording::FrameStamp& stamp);

class ClipTiming {
 public:
  // rateNum / rateDen frames per second when given; the stamps' timing
  // otherwise. tickLimit: the finest ticks a second the container keeps.
  ClipTiming(std::int64_t gapSeconds, std::optional<std::pair<int, int>> rate,
             std::int64_t tickLimit = MillisecondTicks);

  // The next frame of the clip, in order, with its stamp if it names a real
  // time, and that stamp's texts as the window shows them, of which a
  // chapter takes its title ("2024/12/31 23:40:05"). newPiece: the frame
  // starts a piece of the clip apart from the frames before it.
  void Add(std::int32_t frame, std::optional<recording::StampTime> when, const recording::FrameStamp& shown,
           bool newPiece = false);

  ClipPlan Plan() &&;

 private:
  struct Added {
    std::int32_t Frame;
    std::optional<recording::StampTime> When;
    bool NewPiece;
    std::int64_t Step;  // seconds from the last real stamp before it; 0 when either has none
  };
  struct ChapterStart {
    std::size_t Index;  // into frames_
    std::string Title;
  };
  std::int64_t gapSeconds_;
  std::optional<std::pair<int, int>> rate_;
  std::int64_t tickLimit_;
  recording::Timeline timeline_;
  std::vector<Added> frames_;
  std::vector<ChapterStart> chapters_;
  std::optional<recording::StampTime> lastWhen_;
};

}  // namespace kesto::jobs
