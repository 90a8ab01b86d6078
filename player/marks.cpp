// Marking the stretch to export at the frame shown.
#include "player/marks.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "player/player.h"
#include "recording/frame_reader.h"

namespace kesto::player {

recording::FrameSpan ExportMarks::Stretch(std::int32_t lastFrame) const {
  const std::int32_t first = In.value_or(0);
  const std::int32_t last = Out.value_or(lastFrame);
  return {std::min(first, last), std::max(first, last)};
}

// Marks the frame shown, even during playback, which goes on.
void Player::MarkIn() {
  if (!GuardLoaded()) return;
  marks_.In = context_.CurrentFrame;
  ShowMarks();
}

void Player::MarkOut() {
  if (!GuardLoaded()) return;
  marks_.Out = context_.CurrentFrame;
  ShowMarks();
}

void Player::ShowMarks() {
  if (!marks_.In && !marks_.Out) {
    window_.MarksChanged(std::nullopt);
    return;
  }
  const recording::FrameSpan stretch = MarkedStretch();
  // The bar's step of a frame, as SetBarPosition places it.
  const auto step = [this](std::int32_t frame) {
    return static_cast<int>(std::trunc(frame / static_cast<double>(context_.BarScale)));
  };
  window_.MarksChanged(MarkedBounds{step(stretch.First), step(stretch.Last), StampOfFrame(stretch.First),
                                   StampOfFrame(stretch.Last)});
}

std::optional<recording::StampTime> Player::StampOfFrame(std::int32_t frame) {
  if (stamps_ != nullptr) return stamps_->StampOf(frame);
  recording::FrameReader reader = Reader();
  return reader.ReadHeader(frame).When;
}

recording::FrameSpan Player::MarkedStretch() const {
  // A recording without frames still offers frame 0.
  return marks_.Stretch(std::max(TotalFrames() - 1, 0));
}

}  // namespace kesto::player
