// Marking the stretch to export at the frame shown.
#include "player/marks.h"

#include <algorithm>

#include "player/player.h"

namespace kesto::player {

recording::FrameSpan ExportMarks::Stretch(std::int32_t lastFrame) const {
  const std::int32_t first = In.value_or(0);
  const std::int32_t last = Out.value_or(lastFrame);
  return {std::min(first, last), std::max(first, last)};
}

// Marks the frame shown, even during playback, which goes on.
void Player::MarkIn() {
  if (GuardLoaded()) marks_.In = context_.CurrentFrame;
}

void Player::MarkOut() {
  if (GuardLoaded()) marks_.Out = context_.CurrentFrame;
}

recording::FrameSpan Player::MarkedStretch() const {
  // A recording without frames still offers frame 0.
  return marks_.Stretch(std::max(recording_.TotalFrames() - 1, 0));
}

}  // namespace kesto::player
