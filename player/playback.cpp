// The play button: plays frame after frame on the window's own thread,
// dispatching the window's events while it waits between frames; at the
// speed bar's pace, or at the recording's own.
#include <algorithm>
#include <climits>

#include "jobs/time_cue.h"
#include "player/flag_scope.h"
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
    paceReport_ = {};
    PaceState pace;
    while (context_.State == StateLoaded) {
      std::optional<std::int32_t> next = NextToPlay(context_.CurrentFrame);
      if (!next) break;
      // The mode is looked at every frame: it may change while the loop waits.
      const bool atRecordingPace = recordingPace_;
      if (atRecordingPace) {
        next = DueNow(pace, *next);
      } else {
        pace.Shown.Frame = -1;
      }
      const int barBefore = window_.BarPosition();
      context_.CurrentFrame = *next;
      // The bar moves before the frame is drawn, so that the window paints
      // the two in one pass; a frame that does not show puts it back.
      SetBarPosition(context_.CurrentFrame);
      if (ShowFrame(context_.CurrentFrame) != FrameOk) {
        if (window_.BarPosition() != barBefore) {
          context_.SuppressBarChange = true;
          const FlagScope setting(settingBar_);
          window_.SetBarPosition(barBefore);
        }
        break;
      }
      if (atRecordingPace) paceReport_.AddLateness(window_.NowUs() - pace.Shown.WallUs);
      window_.PumpWait(atRecordingPace ? PaceWaitMs(pace) : FramePauseMs());
      if (window_.PlayCaption() == MainText(TextKey::PlayText)) break;
    }
    if (paceReport_.PassedOver > 0) {
      window_.ShowStatus(texts::Filled(texts::PacePassedOverText, {std::to_string(paceReport_.PassedOver)}));
    }
  }
  window_.SetPlayCaption(MainText(TextKey::PlayText), CaptionColour::Navy);
}

std::optional<std::int32_t> Player::NextToPlay(std::int32_t frame) const {
  if (frame >= TotalFrames() - 1) return std::nullopt;
  std::int32_t next = frame + 1;
  if (skipQuiet_ && activity_ != nullptr) {
    // The next frame inside an event; after the last event, the end.
    // The events lie in frame order: found by halving, not walked.
    const auto event = std::partition_point(events_.begin(), events_.end(),
                                            [next](const jobs::ActivityEvent& e) { return e.LastFrame < next; });
    if (event == events_.end()) return std::nullopt;
    next = std::max(next, event->FirstFrame);
  }
  return next;
}

PacePlan Player::PlanAfter(PaceState& pace, const PacePlan& shown, std::int32_t next) const {
  PacePlan plan;
  plan.Frame = next;
  plan.Due = pace.Dues->Of(next);
  if (next == shown.Frame + 1 && shown.Due && plan.Due) {
    const std::int64_t step = plan.Due->Second - shown.Due->Second;
    if (step >= 0 && step <= PaceBreakSeconds) {
      // Never earlier than the frame before, even where a clock stuck on one
      // second is taken in parts.
      plan.WallUs = shown.WallUs + paceRate_.WallUs(std::max<std::int64_t>(plan.Due->Us - shown.Due->Us, 0));
      return plan;
    }
    plan.BreakSeconds = step;
  }
  // Over a break, or to the next event past a quiet stretch: one frame
  // interval of the second before, as export closes up a break. Frames
  // without any stamp to go by keep the speed bar's pace.
  plan.WallUs = shown.WallUs + (shown.Due ? paceRate_.WallUs(shown.Due->IntervalUs)
                                          : static_cast<std::int64_t>(FramePauseMs()) * 1000);
  return plan;
}

std::int32_t Player::DueNow(PaceState& pace, std::int32_t next) {
  const std::int64_t now = window_.NowUs();
  if (!pace.Dues || pace.Opens != opens_) {
    pace.Dues.emplace([this](std::int32_t frame) { return StampOfFrame(frame); }, TotalFrames());
    pace.Opens = opens_;
    pace.Shown.Frame = -1;
  }
  PacePlan plan;
  // The first frame, one the user moved to, at another rate, or after the
  // loop was held: the pace starts again from now.
  const bool goesOn = pace.Shown.Frame == context_.CurrentFrame && pace.RateExponent == paceRate_.Exponent();
  if (goesOn) plan = PlanAfter(pace, pace.Shown, next);
  if (!goesOn || now - plan.WallUs > PaceHeldUs) {
    plan = PacePlan{next, pace.Dues->Of(next), now, goesOn ? plan.BreakSeconds : 0};
  }
  pace.RateExponent = paceRate_.Exponent();
  const auto tellBreak = [this](const PacePlan& p) {
    if (p.BreakSeconds > 0) {
      window_.ShowStatus(texts::Filled(texts::PaceSkippedText, {jobs::ChineseDurationText(p.BreakSeconds)}));
    } else if (p.BreakSeconds < 0) {
      window_.ShowStatus(texts::Filled(texts::PaceClockBackText, {jobs::ChineseDurationText(-p.BreakSeconds)}));
    }
  };
  tellBreak(plan);
  // Behind: on to the last frame already due, passing over the ones before.
  while (const auto after = NextToPlay(plan.Frame)) {
    const PacePlan later = PlanAfter(pace, plan, *after);
    if (later.WallUs > now) break;
    tellBreak(later);
    ++paceReport_.PassedOver;
    plan = later;
  }
  pace.Shown = plan;
  return plan.Frame;
}

int Player::PaceWaitMs(PaceState& pace) {
  // At least a millisecond, so that the window's events are dispatched even
  // when the next frame is due already.
  const auto next = NextToPlay(pace.Shown.Frame);
  if (!next || pace.Shown.Frame != context_.CurrentFrame) return 1;
  const std::int64_t remaining = PlanAfter(pace, pace.Shown, *next).WallUs - window_.NowUs();
  return static_cast<int>(std::clamp<std::int64_t>((remaining + 999) / 1000, 1, INT_MAX));
}

void Player::SetRecordingPace(bool on) {
  recordingPace_ = on;
  ShowPaceRate();
}

void Player::PaceFaster() {
  paceRate_.Faster();
  ShowPaceRate();
}

void Player::PaceSlower() {
  paceRate_.Slower();
  ShowPaceRate();
}

void Player::PaceNormal() {
  paceRate_.Normal();
  ShowPaceRate();
}

void Player::ShowPaceRate() { window_.SetPaceRateText(recordingPace_ ? paceRate_.Text() : std::string()); }

bool Player::Playing() const { return window_.PlayCaption() == MainText(TextKey::PauseText); }

void Player::StopPlayback() {
  // The running loop sees the caption after its current frame and ends.
  if (Playing()) window_.SetPlayCaption(MainText(TextKey::PlayText), CaptionColour::Navy);
}

}  // namespace kesto::player
