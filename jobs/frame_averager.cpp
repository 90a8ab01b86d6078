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
    kept.Picture = imaging::RgbImage(decoder_.Width(), decoder_.Height());
    drawn = decoder_.Draw(kept.Picture.View());
    ++decodes_;
  }
  const PictureVerdict verdict = JudgeDrawing(loaded, drawn);
  kept.Drawn = verdict.State != recording::FrameState::Bad;
  kept.Problem = verdict.Problem;
  if (!kept.Drawn) kept.Picture = {};
  return kept;
}

os::Result<AveragedFrame> FrameAverager::Average(std::int32_t frame, int count) {
  if (frame < 0 || frame >= total_) {
    return os::Failure{"frame " + std::to_string(frame) +
                       (total_ > 0 ? " is outside 0 to " + std::to_string(total_ - 1) : " of a recording without frames")};
  }
  count = std::clamp(count, 1, MaxFrames);
  const auto [first, last] = Window(frame, count, total_);
  std::erase_if(kept_, [&](const auto& entry) { return entry.first < first || entry.first > last; });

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
  // Sixteen levels of 255 fit in sixteen bits.
  sum_.assign(frameBytes, 0);
  for (const imaging::RgbImage* picture : pictures) {
    const std::uint8_t* from = picture->Pixels.data();
    std::uint16_t* to = sum_.data();
    for (std::size_t i = 0; i < frameBytes; ++i) to[i] = static_cast<std::uint16_t>(to[i] + from[i]);
  }
  average_ = imaging::RgbImage(width, height);
  // A table of the rounded means spares a division per channel.
  const auto n = static_cast<unsigned>(pictures.size());
  std::vector<std::uint8_t> mean(n * 255 + 1);
  for (unsigned total = 0; total < mean.size(); ++total) mean[total] = static_cast<std::uint8_t>((total + n / 2) / n);
  for (std::size_t i = 0; i < frameBytes; ++i) average_.Pixels[i] = mean[sum_[i]];
  result.Picture = &average_;
  return result;
}

}  // namespace kesto::jobs
