// Moving by recording time: to a date and time, and a minute either way.
#include <chrono>

#include "player/player.h"
#include "player/texts.h"
#include "recording/frame_reader.h"
#include "recording/frame_search.h"

namespace kesto::player {

std::optional<recording::StampTime> Player::CurrentStamp() {
  if (context_.State != StateLoaded) return std::nullopt;
  recording::FrameReader reader(recording_, buffer_);
  return reader.ReadHeader(context_.CurrentFrame).When;
}

bool Player::GoToTime(recording::StampTime moment) {
  if (!GuardLoaded()) return false;
  recording::FrameReader reader(recording_, buffer_);
  const auto found = recording::FindByWalk(recording_.TotalFrames(), moment,
                                           [&](std::int32_t frame) { return reader.ReadHeader(frame).When; });
  if (!found.Frame) return false;
  GoToFrame(*found.Frame);
  return true;
}

void Player::GoToGivenTime(recording::StampTime moment) {
  if (!GuardLoaded() || GoToTime(moment)) return;
  recording::FrameReader reader(recording_, buffer_);
  const auto ends = recording::FindStampEnds(recording_.TotalFrames(),
                                             [&](std::int32_t frame) { return reader.ReadHeader(frame).When; });
  const std::string details = ends.First ? std::string(texts::RecordingStartsText) + recording::TimeText(*ends.First) +
                                               "\n" + texts::RecordingEndsText + recording::TimeText(*ends.Last)
                                         : texts::NoStampsText;
  window_.ShowMessage(texts::NoFrameAtTimeText, MessageIcon::None, details);
}

void Player::StepMinute(int direction) {
  if (!GuardLoaded()) return;
  const auto stamp = CurrentStamp();
  if (!stamp) return;
  GoToTime(*stamp + std::chrono::seconds(60 * direction));
}

}  // namespace kesto::player
