// Telling, when a recording opens, that its index was written before the
// recorder's last frames, which the recording then numbers as its oldest
// or not at all.
#include <memory>

#include "jobs/stale_index.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

// Headers read on the window's thread at open: enough for the index that
// lost a few frames; a longer chain is counted beside it.
constexpr std::int64_t StaleHeadersAtOpen = 64;

void Player::NoteStaleIndex() {
  // A buffer of its own: the frame buffer still holds the frame shown.
  auto buffer = std::make_unique<recording::FrameBuffer>();
  jobs::StaleIndex stale = jobs::FindStaleIndex(recording_, *buffer, StaleHeadersAtOpen);
  if (!stale.Finished) {
    // Through handles of its own, as the window's thread goes on.
    const std::string path = openedPath_;
    window_.RunBeside(texts::StaleIndexTitleText, [&stale, path](const jobs::JobControl& control) {
      recording::RecordingSet set;
      auto own = std::make_unique<recording::FrameBuffer>();
      if (set.Open(path) == recording::OpenIndexed) stale = jobs::FindStaleIndex(set, *own, -1, control);
    });
    if (!stale.Finished) return;  // cancelled: no count to tell
  }
  if (stale.Stale) window_.ShowStatus(texts::Filled(texts::StaleIndexText, {std::to_string(stale.Frames)}));
}

}  // namespace kesto::player
