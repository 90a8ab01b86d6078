// The play button: plays frame after frame on the window's own thread,
// dispatching the window's events while it waits between frames.
#include <algorithm>

#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

using texts::MainText;
using texts::TextKey;

void Player::PlayButtonPress() {
  if (!GuardLoaded()) return;
  // The caption is the switch: a press while playing only turns it back, and
  // the running loop sees that after its next frame.
  if (window_.PlayCaption() == MainText(TextKey::PlayText)) {
    window_.SetPlayCaption(MainText(TextKey::PauseText), CaptionColour::Red);
    window_.PumpWait(PlaybackStartPauseMs);
    while (context_.State == StateLoaded) {
      if (context_.CurrentFrame >= recording_.TotalFrames() - 1) break;
      std::int32_t next = context_.CurrentFrame + 1;
      if (skipQuiet_ && activity_ != nullptr) {
        // The next frame inside an event; after the last event, the end.
        // The events lie in frame order: found by halving, not walked.
        const auto event = std::partition_point(events_.begin(), events_.end(),
                                                [next](const jobs::ActivityEvent& e) { return e.LastFrame < next; });
        if (event == events_.end()) break;
        next = std::max(next, event->FirstFrame);
      }
      context_.CurrentFrame = next;
      if (ShowFrame(context_.CurrentFrame) != FrameOk) break;
      SetBarPosition(context_.CurrentFrame);
      window_.PumpWait(FramePauseMs());
      if (window_.PlayCaption() == MainText(TextKey::PlayText)) break;
    }
  }
  window_.SetPlayCaption(MainText(TextKey::PlayText), CaptionColour::Navy);
}

bool Player::Playing() const { return window_.PlayCaption() == MainText(TextKey::PauseText); }

void Player::StopPlayback() {
  // The running loop sees the caption after its current frame and ends.
  if (Playing()) window_.SetPlayCaption(MainText(TextKey::PlayText), CaptionColour::Navy);
}

}  // namespace kesto::player
