// The recording's activity in the player: the kept scan, the region its
// events are found in, going from event to event, and the timeline's
// questions (the recorded stretches, the frame nearest a time, a frame's
// picture).
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "player/player.h"
#include "player/texts.h"
#include "recording/frame_reader.h"

namespace kesto::player {

// Keeps a finished scan only if it belongs to the recording now open: same path, still loaded, and
// the same numbering object, compared by address, with null matching null. A scan that arrives
// after another recording was opened is dropped, since its frame numbers would mean other frames.
void Player::UseActivity(std::shared_ptr<const jobs::ActivityScan> scan, const std::string& path,
                         const recording::AllFrames* numbering) {
  if (scan == nullptr || path != openedPath_ || context_.State != StateLoaded || numbering != all_.get()) return;
  activity_ = std::move(scan);
  FindEvents();
}

void Player::SetRegion(std::optional<jobs::PictureRegion> region) {
  // What a scan still going on found is for the region it began with.
  if (region != region_) foundSoFar_ = {};
  // The kept scan is not tied to a region, so a new region only needs the events worked out again
  // from its track.
  region_ = region;
  FindEvents();
}

// Clears first, so having no scan or a failed search leaves no events rather than those of the
// former region.
void Player::FindEvents() {
  events_.clear();
  if (activity_ == nullptr) return;
  // A region that misses the picture has no events.
  auto found = jobs::EventsIn(activity_->Track, region_);
  if (found.Ok()) events_ = std::move(*found);
}

void Player::AddScannedScores(const std::vector<jobs::FrameScore>& scores,
                              const std::optional<jobs::PictureRegion>& region, const std::string& path,
                              const recording::AllFrames* numbering) {
  // Once the whole scan is kept, partial scores are ignored.
  if (path != openedPath_ || context_.State != StateLoaded || activity_ != nullptr || region != region_ ||
      numbering != all_.get()) {
    return;
  }
  for (const jobs::FrameScore& score : scores) foundSoFar_.Add(score);
}

void Player::NextEvent() {
  if (!GuardLoaded()) return;
  const auto& events = KnownEvents();
  // An event that began at or before the frame shown is passed over. With events starting at 100
  // and 500, frame 120 leads to 500.
  GoToEvent(std::find_if(events.begin(), events.end(),
                         [this](const jobs::ActivityEvent& e) { return e.FirstFrame > context_.CurrentFrame; }),
            true);
}

void Player::PreviousEvent() {
  if (!GuardLoaded()) return;
  const auto& events = KnownEvents();
  const auto before = std::find_if(events.rbegin(), events.rend(), [this](const jobs::ActivityEvent& e) {
    return e.FirstFrame < context_.CurrentFrame;
  });
  // A reverse iterator's base lies one past its element, hence the step back. The rend case is
  // taken out first, as nothing precedes begin. From frame 120, inside the event starting at 100,
  // this goes to 100.
  GoToEvent(before == events.rend() ? events.end() : std::prev(before.base()), false);
}

// The iterator must come from the list KnownEvents gives here, because the end test and the
// event's number are both measured against it.
void Player::GoToEvent(std::vector<jobs::ActivityEvent>::const_iterator event, bool later) {
  const auto& events = KnownEvents();
  const std::string found = std::to_string(events.size());
  // Until the whole scan has come, what it found so far is all there is.
  const bool scanning = activity_ == nullptr && window_.ScanningActivity();
  if (event == events.end()) {
    if (scanning) {
      window_.ShowStatus(texts::Filled(later ? texts::ScanningNoLaterText : texts::ScanningNoEarlierText, {found}));
    } else {
      window_.ShowStatus(later ? texts::NoLaterEventText : texts::NoEarlierEventText);
    }
    return;
  }
  GoToFrame(event->FirstFrame);
  const std::string which = std::to_string(event - events.begin() + 1);
  window_.ShowStatus(texts::Filled(scanning ? texts::ScanningEventOfText : texts::EventOfText, {which, found}));
}

std::vector<Stretch> Player::RecordedStretches() const {
  std::vector<Stretch> stretches;
  if (stamps_ == nullptr) return stretches;
  for (std::int32_t frame = 0; frame < stamps_->Size(); ++frame) AddToStretches(stretches, frame, stamps_->StampOf(frame));
  return stretches;
}

// Frames must come in ascending order. One without a stamp neither extends nor ends a stretch:
// with 10 and 12 stamped a second apart and 11 not, the stretch is still 10 to 12. A gap of
// exactly StretchGapSeconds does not split.
void Player::AddToStretches(std::vector<Stretch>& stretches, std::int32_t frame,
                            std::optional<recording::StampTime> when) {
  if (!when) return;
  // A step backwards or a long gap begins another stretch.
  if (stretches.empty() || *when < stretches.back().To || (*when - stretches.back().To).count() > StretchGapSeconds) {
    stretches.push_back({frame, frame, *when, *when});
  } else {
    stretches.back().LastFrame = frame;
    stretches.back().To = *when;
  }
}

std::optional<std::int32_t> Player::FrameNearTime(recording::StampTime moment) {
  if (!GuardLoaded()) return std::nullopt;
  const recording::StampIndex* stamps = StampsNow();
  if (stamps == nullptr) return std::nullopt;
  const auto distance = [&](std::int32_t frame) {
    const auto when = stamps->StampOf(frame);
    // A frame without a stamp counts as farthest away, so it cannot win the comparison.
    return when ? std::abs((*when - moment).count()) : INT64_MAX;
  };
  auto after = stamps->FirstAtOrAfter(moment);
  if (!after) {
    // Past the last stamp, the index's own last time is looked up instead, so a late moment still
    // lands on a frame.
    const auto last = stamps->Ends().Last;
    return last ? stamps->FirstAtOrAfter(*last) : std::nullopt;
  }
  // The stamped frame before it, when nearer.
  for (std::int32_t frame = *after - 1; frame >= 0; --frame) {
    if (!stamps->StampOf(frame)) continue;
    // A tie goes to the later frame: between stamps 10 seconds apart, a moment 5 seconds in gives
    // the second, 4 seconds in the first.
    if (distance(frame) < distance(*after)) return frame;
    break;
  }
  return after;
}

bool Player::GoToNearTime(recording::StampTime moment) {
  const auto frame = FrameNearTime(moment);
  if (!frame) return false;
  GoToFrame(*frame);
  return true;
}

std::optional<std::span<const std::uint8_t>> Player::FrameJpeg(std::int32_t frame) {
  // Tests the state directly, so asking with nothing loaded brings up no message.
  if (context_.State != StateLoaded) return std::nullopt;
  recording::FrameReader reader = Reader();
  const recording::FrameRead read = reader.ReadFrame(frame);
  if (read.State != recording::FrameState::Good) return std::nullopt;
  return read.Jpeg;
}

}  // namespace kesto::player
