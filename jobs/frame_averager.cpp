// The average of the frames around a shown one; see frame_averager.h.
#include "jobs/frame_averager.h"

#include <algorithm>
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

void FrameAverager::Accumulate(const imaging::RgbImage& picture, bool add) {
  // Apart, and in blocks of a fixed length, so that the compiler adds
  // sixteen channels at once even where it vectorises only such loops.
  const std::uint8_t* __restrict from = picture.Pixels.data();
  std::uint16_t* __restrict to = sum_.data();
  const std::size_t bytes = sum_.size();
  constexpr std::size_t Block = 16;
  const std::size_t blocked = bytes - bytes % Block;
  if (add) {
    for (std::size_t i = 0; i < blocked; i += Block) {
      for (std::size_t j = 0; j < Block; ++j) to[i + j] = static_cast<std::uint16_t>(to[i + j] + from[i + j]);
    }
    for (std::size_t i = blocked; i < bytes; ++i) to[i] = static_cast<std::uint16_t>(to[i] + from[i]);
  } else {
    for (std::size_t i = 0; i < blocked; i += Block) {
      for (std::size_t j = 0; j < Block; ++j) to[i + j] = static_cast<std::uint16_t>(to[i + j] - from[i + j]);
    }
    for (std::size_t i = blocked; i < bytes; ++i) to[i] = static_cast<std::uint16_t>(to[i] - from[i]);
  }
}

os::Result<AveragedFrame> FrameAverager::Average(std::int32_t frame, int count) {
  if (frame < 0 || frame >= total_) {
    return os::Failure{
        "frame " + std::to_string(frame) +
        (total_ > 0 ? " is outside 0 to " + std::to_string(total_ - 1) : " of a recording without frames")};
  }
  count = std::clamp(count, 1, MaxFrames);
  const auto [first, last] = Window(frame, count, total_);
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
  // A table of the rounded means spares a division per channel.
  const auto n = static_cast<unsigned>(pictures.size());
  if (mean_.size() != n * 255 + 1) {
    mean_.resize(n * 255 + 1);
    for (unsigned total = 0; total < mean_.size(); ++total)
      mean_[total] = static_cast<std::uint8_t>((total + n / 2) / n);
  }
  const std::uint16_t* sum = sum_.data();
  std::uint8_t* out = average_.Pixels.data();
  for (std::size_t i = 0; i < frameBytes; ++i) out[i] = mean_[sum[i]];
  result.Picture = &average_;
  return result;
}

}  // namespace kesto::jobs
