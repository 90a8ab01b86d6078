// Where a frame falls in a stream of the video: its place in the clip less
// that of the first frame taken, which is the video's zero, in the stream's
// ticks. Start and end are each rounded on their own, so that one frame
// ends exactly where the next begins.
#pragma once

extern "C" {
#include <libavutil/mathematics.h>
}

#include <cstdint>

#include "video/video_writer.h"

namespace kesto::video {

struct StreamSpan {
  std::int64_t Start = 0;
  std::int64_t End = 0;
};

class VideoClock {
 public:
  // tick: the clip's, settings.TickNum / TickDen seconds; first: the first
  // frame taken.
  VideoClock(AVRational tick, const VideoFrame& first)
      : tick_(tick), origin_(first.Start), originUs_(first.StartUs) {}

  std::int64_t OriginUs() const { return originUs_; }

  // From the clip's exact ticks: the video's span.
  StreamSpan Ticks(const VideoFrame& frame, AVRational base) const {
    const std::int64_t start = frame.Start - origin_;
    return {av_rescale_q(start, tick_, base), av_rescale_q(start + frame.Duration, tick_, base)};
  }

  // From microseconds: the time track's span.
  StreamSpan TicksFromMicroseconds(const VideoFrame& frame, AVRational base) const {
    const std::int64_t start = frame.StartUs - originUs_;
    return {av_rescale_q(start, Microseconds, base), av_rescale_q(start + frame.DurationUs, Microseconds, base)};
  }

  static constexpr AVRational Microseconds{1, 1000000};

 private:
  AVRational tick_;
  // Where the first frame taken starts in the clip, in its ticks and in
  // microseconds.
  std::int64_t origin_;
  std::int64_t originUs_;
};

}  // namespace kesto::video
