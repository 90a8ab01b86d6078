// The average of the frames around a shown one; see frame_averager.h.
#include "jobs/frame_averager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "jobs/frame_verdict.h"

namespace kesto::jobs {

std::pair<std::int32_t, std::int32_t> FrameAverager::Window(std::int32_t frame, int count, std::int32_t total) {
  count = std::clamp(count, 1, MaxFrames);
  std::int64_t first = std::int64_t{frame} - count / 2;
  std::int64_t last = first + count - 1;
  if (last > std::int64_t{total} - 1) {
    first -= last - (std::int64_t{total} - 1);
    last = std::int64_t{total} - 1;
  }
  if (first < 0) {
    last = std::min<std::int64_t>(last - first, std::int64_t{total} - 1);
    first = 0;
  }
  return {static_cast<std::int32_t>(first), static_cast<std::int32_t>(std::max(first, last))};
}

const FrameAverager::Kept& FrameAverager::Decoded(std::int32_t frame, int width, int height) {
  if (const auto found = kept_.find(frame); found != kept_.end()) return found->second;
  Kept& kept = kept_[frame];
  const recording::FrameRead read = reader_->ReadFrame(frame);
  if (read.State != recording::FrameState::Good) {
    kept.Problem = read.Problem;
    return kept;
  }
  const bool loaded = decoder_.LoadBytes(read.Jpeg.data(), read.Jpeg.size());
  if (loaded && width > 0 && (decoder_.Width() != width || decoder_.Height() != height)) {
    kept.OtherSize = true;
    kept.Width = decoder_.Width();
    kept.Height = decoder_.Height();
    kept.Problem = "its picture is " + std::to_string(decoder_.Width()) + " × " + std::to_string(decoder_.Height());
    return kept;
  }
  imaging::DrawResult drawn;
  if (loaded) {
    if (spare_.Width == decoder_.Width() && spare_.Height == decoder_.Height()) {
      kept.Picture = std::move(spare_);
      spare_ = {};
    } else {
      kept.Picture = imaging::RgbImage(decoder_.Width(), decoder_.Height());
    }
    drawn = decoder_.Draw(kept.Picture.View());
    ++decodes_;
  }
  const PictureVerdict verdict = JudgeDrawing(loaded, drawn);
  kept.Drawn = verdict.State != recording::FrameState::Bad;
  kept.Problem = verdict.Problem;
  if (!kept.Drawn) kept.Picture = {};
  return kept;
}

namespace {

// Sixteen channels at a time in the compiler's own vector types, which
// become SSE2 on every x86-64 (and plain code elsewhere).
constexpr std::size_t Lanes = 16;
using ByteLanes = std::uint8_t __attribute__((vector_size(Lanes)));
using WordLanes = std::uint16_t __attribute__((vector_size(Lanes * 2)));
using LongLanes = std::uint32_t __attribute__((vector_size(Lanes * 4)));

// Through references: vectors wider than SSE2's passed by value would
// change the calling convention.
template <typename V, typename T>
void Load(V& v, const T* at) {
  std::memcpy(&v, at, sizeof v);
}

template <typename V, typename T>
void Store(T* at, const V& v) {
  std::memcpy(at, &v, sizeof v);
}

// The rounded mean of sum over count frames, (sum + count / 2) / count,
// as a multiplication: with Scale = ceil(2^20 / count) the product is off
// by less than 4088 / 2^20, too little to pass a whole number for sums of
// at most sixteen levels of 255.
constexpr int MeanShift = 20;
std::uint32_t MeanScale(unsigned count) { return ((1u << MeanShift) + count - 1) / count; }

}  // namespace

void FrameAverager::Accumulate(const imaging::RgbImage& picture, bool add) {
  const std::uint8_t* from = picture.Pixels.data();
  std::uint16_t* to = sum_.data();
  const std::size_t bytes = sum_.size();
  const std::size_t blocked = bytes - bytes % Lanes;
  for (std::size_t i = 0; i < blocked; i += Lanes) {
    ByteLanes bytesIn;
    WordLanes sum;
    Load(bytesIn, from + i);
    Load(sum, to + i);
    const WordLanes levels = __builtin_convertvector(bytesIn, WordLanes);
    sum = add ? sum + levels : sum - levels;
    Store(to + i, sum);
  }
  for (std::size_t i = blocked; i < bytes; ++i) {
    to[i] = static_cast<std::uint16_t>(add ? to[i] + from[i] : to[i] - from[i]);
  }
}

os::Result<AveragedFrame> FrameAverager::Average(std::int32_t frame, int count) {
  if (frame < 0 || frame >= total_) {
    return os::Failure{
        "frame " + std::to_string(frame) +
        (total_ > 0 ? " is outside 0 to " + std::to_string(total_ - 1) : " of a recording without frames")};
  }
  count = std::clamp(count, 1, MaxFrames);
  // Named apart rather than bound: the lambdas below take them, which
  // clang 14 (the fuzz build) refuses for structured bindings.
  const auto window = Window(frame, count, total_);
  const std::int32_t first = window.first;
  const std::int32_t last = window.second;
  // Frames leaving the window leave the sum first, while their pixels are kept.
  std::erase_if(summed_, [&](std::int32_t at) {
    if (at >= first && at <= last) return false;
    Accumulate(kept_.at(at).Picture, false);
    return true;
  });
  std::erase_if(kept_, [&](auto& entry) {
    if (entry.first >= first && entry.first <= last) return false;
    // Its pixels' memory takes the next frame's: a fresh block of this size
    // costs the system's zeroed pages, nearly a decode's time.
    if (!entry.second.Picture.Pixels.empty()) spare_ = std::move(entry.second.Picture);
    return true;
  });

  // The shown frame is taken at whatever size it has.
  if (const auto found = kept_.find(frame); found != kept_.end() && found->second.OtherSize) kept_.erase(found);
  const Kept& shown = Decoded(frame, 0, 0);
  if (!shown.Drawn) return os::Failure{"frame " + std::to_string(frame) + ": " + shown.Problem};
  const int width = shown.Picture.Width;
  const int height = shown.Picture.Height;
  const std::size_t frameBytes = shown.Picture.Pixels.size();
  // The kept frames, the sum (two bytes a channel) and the average.
  if (count > 1 && frameBytes * static_cast<std::size_t>(count + 3) > MaxKeptBytes) {
    return os::Failure{"frames of " + std::to_string(width) + " × " + std::to_string(height) +
                       " are too large to average " + std::to_string(count) + " of"};
  }
  AveragedFrame result;
  std::vector<const imaging::RgbImage*> pictures;
  for (std::int32_t at = first; at <= last; ++at) {
    const Kept* kept = at == frame ? &shown : &Decoded(at, width, height);
    if (kept->OtherSize && kept->Width == width && kept->Height == height) {
      // Passed over for another shown frame's size, but of this one's.
      kept_.erase(at);
      kept = &Decoded(at, width, height);
    }
    if (kept->Drawn && kept->Picture.Width == width && kept->Picture.Height == height) {
      result.Averaged.push_back(at);
      pictures.push_back(&kept->Picture);
    } else {
      result.LeftOut.push_back(at);
    }
  }
  if (pictures.size() == 1) {
    result.Picture = &shown.Picture;
    return result;
  }
  // The sum follows the window: a step forward takes one frame out and puts
  // one in, rather than adding all of them up again.
  if (width != sumWidth_ || height != sumHeight_) {
    summed_.clear();
    sum_.assign(frameBytes, 0);
    sumWidth_ = width;
    sumHeight_ = height;
    average_ = imaging::RgbImage(width, height);
  }
  for (const std::int32_t at : summed_) {
    if (!std::binary_search(result.Averaged.begin(), result.Averaged.end(), at))
      Accumulate(kept_.at(at).Picture, false);
  }
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (!std::binary_search(summed_.begin(), summed_.end(), result.Averaged[i])) Accumulate(*pictures[i], true);
  }
  summed_ = result.Averaged;
  const auto n = static_cast<unsigned>(pictures.size());
  const std::uint32_t scale = MeanScale(n);
  const std::uint16_t* sum = sum_.data();
  std::uint8_t* out = average_.Pixels.data();
  const std::size_t blocked = frameBytes - frameBytes % Lanes;
  for (std::size_t i = 0; i < blocked; i += Lanes) {
    WordLanes sums;
    Load(sums, sum + i);
    const LongLanes wide = __builtin_convertvector(sums, LongLanes);
    const ByteLanes means = __builtin_convertvector(((wide + n / 2) * scale) >> MeanShift, ByteLanes);
    Store(out + i, means);
  }
  for (std::size_t i = blocked; i < frameBytes; ++i) {
    out[i] = static_cast<std::uint8_t>(((sum[i] + n / 2) * scale) >> MeanShift);
  }
  result.Picture = &average_;
  return result;
}

}  // namespace kesto::jobs
