// The fuzz bodies of what export computes before libav sees anything: the
// clip's timing with the time drawn into its pictures, and the picture size
// read from a JPEG header that sets the video's size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_bodies.h"
#include "fuzz/fuzz_check.h"
#include "jobs/clip_timing.h"
#include "video/time_overlay.h"
#include "video/video_size.h"
#include "recording/jpeg_header.h"
#include "recording/timeline.h"

namespace kesto::fuzz {
namespace {

// Reads the input front to back; past its end, zeros.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint64_t Number(int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | Byte();
    return value;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

using namespace std::chrono;
const recording::StampTime FirstStamp = sys_days{year{2000} / 1 / 1};
const recording::StampTime PastLastStamp = sys_days{year{2256} / 1 / 1};

recording::FrameStamp Shown(const std::optional<recording::StampTime>& when) {
  if (!when) return {"2000/13/45", "25:61:99", ""};
  const std::string text = recording::TimeText(*when);  // "YYYY-MM-DD HH:MM:SS"
  std::string date = text.substr(0, 10);
  std::replace(date.begin(), date.end(), '-', '/');
  return {date, text.substr(11), ""};
}

// Draws a frame's time into a video of width x height pictures, the band
// below them when place asks for it, with a guard row of bytes around each
// plane, and checks that nothing outside the video changed.
void CheckOverlay(int width, int height, video::TimePlace place, const std::string& stamp, std::int32_t frame) {
  const std::string text = video::DrawnTimeText(stamp, frame, place);
  const int rows = height + (place == video::TimePlace::Below ? video::TimeBandHeight(width, height) : 0);
  const int chromaWidth = (width + 1) / 2, chromaHeight = (rows + 1) / 2;
  constexpr std::uint8_t Guard = 0x5A;
  constexpr int Margin = 64;
  std::vector<std::uint8_t> y(static_cast<std::size_t>(width) * rows + 2 * Margin, Guard);
  std::vector<std::uint8_t> u(static_cast<std::size_t>(chromaWidth) * chromaHeight + 2 * Margin, Guard);
  std::vector<std::uint8_t> v = u;
  const video::OverlayBox box = video::TimeBox(width, height, place, text);
  video::DrawTimeBox({y.data() + Margin, width}, {u.data() + Margin, chromaWidth}, {v.data() + Margin, chromaWidth},
                     box, text);
  for (const auto* plane : {&y, &u, &v}) {
    for (int i = 0; i < Margin; ++i) {
      FUZZ_CHECK((*plane)[static_cast<std::size_t>(i)] == Guard);
      FUZZ_CHECK((*plane)[plane->size() - 1 - static_cast<std::size_t>(i)] == Guard);
    }
  }
  FUZZ_CHECK(box.Scale >= 1);
  FUZZ_CHECK(box.X >= 0 && box.Y >= 0 && box.Width >= 0 && box.X + box.Width <= width && box.Height >= 0 &&
             box.Y + box.Height <= rows);
}

}  // namespace

void RunClipTiming(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  const auto gap = static_cast<std::int64_t>(in.Number(5) % static_cast<std::uint64_t>(recording::LongestStampStepSeconds + 1));
  // A rate as --fps allows one: thousandths up to 1000 frames a second.
  std::optional<std::pair<int, int>> rate;
  const std::uint8_t flags = in.Byte();
  if (flags & 1) rate = std::pair{static_cast<int>(in.Number(3) % 1000000 + 1), 1000};
  const std::int64_t tickLimit = flags & 2 ? jobs::FineTicks : jobs::MillisecondTicks;

  jobs::ClipTiming timing(gap, rate, tickLimit);
  recording::StampTime stamp = FirstStamp + seconds{in.Number(4)};
  std::vector<std::int32_t> added;
  constexpr std::size_t MostFrames = 20000;
  while (!in.Empty() && added.size() < MostFrames) {
    // A record: how many frames, then their stamp: none, a step from the
    // last one (scaled up to years), or anywhere a stamp can name.
    const int count = in.Byte() + 1;
    const std::uint8_t mode = in.Byte();
    const auto value = static_cast<std::int64_t>(static_cast<std::int16_t>(in.Number(2)));
    std::optional<recording::StampTime> when;
    if (mode < 0x80) {
      const std::int64_t step = value << (mode % 34);
      const std::int64_t from = (stamp - FirstStamp).count();
      const std::int64_t span = (PastLastStamp - FirstStamp).count();
      stamp = FirstStamp + seconds{std::clamp<std::int64_t>(from + step, 0, span - 1)};
      when = stamp;
    } else if (mode < 0xC0) {
      stamp = (mode & 1 ? PastLastStamp - seconds{1 + (value & 0xFFFF)} : FirstStamp + seconds{value & 0xFFFF});
      when = stamp;
    }
    for (int i = 0; i < count && added.size() < MostFrames; ++i) {
      const auto frame = static_cast<std::int32_t>(added.size() * 3);
      timing.Add(frame, when, Shown(when));
      added.push_back(frame);
    }
  }
  const jobs::ClipPlan plan = std::move(timing).Plan();

  FUZZ_CHECK(plan.Frames.size() == added.size());
  // The writer takes the tick in int.
  FUZZ_CHECK(plan.TickNum >= 1 && plan.TickNum <= std::numeric_limits<int>::max());
  FUZZ_CHECK(plan.TickDen >= 1 && plan.TickDen <= std::numeric_limits<int>::max());
  FUZZ_CHECK(plan.TickDen <= std::max<std::int64_t>(tickLimit, rate ? rate->first : 0));
  // Never past the longest clip, in ticks or in microseconds.
  const __int128 longestTicks = static_cast<__int128>(jobs::MaxClipSeconds) * plan.TickDen / plan.TickNum;
  for (std::size_t k = 0; k < plan.Frames.size(); ++k) {
    const jobs::ClipFrame& f = plan.Frames[k];
    FUZZ_CHECK(f.Frame == added[k]);
    FUZZ_CHECK(f.Start >= 0 && f.Duration >= 1);
    FUZZ_CHECK(f.Start + f.Duration <= longestTicks);
    FUZZ_CHECK(f.StartUs >= 0 && f.DurationUs >= 0);
    if (k == 0) {
      FUZZ_CHECK(f.Start == 0 && f.StartUs == 0);
    } else {
      // Exact: each frame starts where the one before ends, later than it.
      const jobs::ClipFrame& before = plan.Frames[k - 1];
      FUZZ_CHECK(before.Start + before.Duration == f.Start);
      FUZZ_CHECK(before.StartUs + before.DurationUs == f.StartUs);
      FUZZ_CHECK(f.StartUs >= before.StartUs);
      // Ticks of at least a microsecond keep the microseconds rising too.
      if (plan.TickDen <= jobs::MicrosPerSecond * plan.TickNum) FUZZ_CHECK(f.StartUs > before.StartUs);
    }
  }
  FUZZ_CHECK(plan.DurationUs() <= jobs::MaxClipSeconds * jobs::MicrosPerSecond);
  if (!added.empty()) {
    FUZZ_CHECK(!plan.Chapters.empty() && plan.Chapters.front().StartUs == 0);
    FUZZ_CHECK(plan.Chapters.size() <= recording::Timeline::ListedBreaks + 1);
    for (std::size_t c = 0; c < plan.Chapters.size(); ++c) {
      FUZZ_CHECK(plan.Chapters[c].EndUs >= plan.Chapters[c].StartUs);
      if (c > 0) FUZZ_CHECK(plan.Chapters[c].StartUs >= plan.Chapters[c - 1].EndUs);
    }
    FUZZ_CHECK(plan.Chapters.back().EndUs == plan.DurationUs());
  }

  // The time drawn into pictures of every size, small ones included.
  const std::string text = jobs::ShownStamp(Shown(FirstStamp + seconds{in.Number(5) % 8078572800}));
  const int width = static_cast<int>(in.Number(2) % 700) + 2;
  const int height = static_cast<int>(in.Number(2) % 500) + 2;
  const auto place = video::TimePlaceNames[in.Number(1) % std::size(video::TimePlaceNames)].Place;
  CheckOverlay(width, height, place, text, static_cast<std::int32_t>(in.Number(4) & 0x7FFFFFFF));
}

void RunJpegSize(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> jpeg(data, size);
  const auto picture = recording::JpegPictureSize(jpeg);
  if (!picture) return;
  // From a whole frame header inside the data.
  const auto at = recording::FindJpegSegment(jpeg, recording::IsFrameHeaderMarker);
  FUZZ_CHECK(at && *at + 9 <= size);
  FUZZ_CHECK(picture->Width == (data[*at + 7] << 8 | data[*at + 8]));
  FUZZ_CHECK(picture->Height == (data[*at + 5] << 8 | data[*at + 6]));
  FUZZ_CHECK(picture->Width >= 1 && picture->Height >= 1);

  for (const bool reencoded : {false, true}) {
    const auto video = video::VideoSizeFor(*picture, reencoded);
    const bool small = picture->Width < video::SmallestVideoSide || picture->Height < video::SmallestVideoSide;
    const bool large = picture->Width > video::LargestVideoSide || picture->Height > video::LargestVideoSide;
    FUZZ_CHECK(video.Ok() == (!small && (reencoded || !large)));
    if (!video.Ok()) continue;
    FUZZ_CHECK(video->Width >= 2 && video->Height >= 2);
    FUZZ_CHECK(video->Width <= video::LargestVideoSide && video->Height <= video::LargestVideoSide);
    if (!reencoded) {
      FUZZ_CHECK(video->Width == picture->Width && video->Height == picture->Height);
      continue;
    }
    FUZZ_CHECK(video->Width % 2 == 0 && video->Height % 2 == 0);
    FUZZ_CHECK(video->Width <= picture->Width && video->Height <= picture->Height);
    // The picture's size as the next frame of that video: placed inside it,
    // even, keeping its aspect within a pixel and the rounding to even.
    const video::Placement place = video::FitInto(*picture, *video);
    FUZZ_CHECK(place.X >= 0 && place.Y >= 0 && place.Width >= 2 && place.Height >= 2);
    FUZZ_CHECK(place.X % 2 == 0 && place.Y % 2 == 0 && place.Width % 2 == 0 && place.Height % 2 == 0);
    FUZZ_CHECK(place.X + place.Width <= video->Width && place.Y + place.Height <= video->Height);
    FUZZ_CHECK(place.Width == video->Width || place.Height == video->Height);
  }
}

}  // namespace kesto::fuzz
