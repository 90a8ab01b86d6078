// "显示全部帧": the window's numbering of every frame on the card, and the
// way between it and the recording's own.
#include <algorithm>
#include <memory>

#include "jobs/all_frames_job.h"
#include "player/flag_scope.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

recording::FrameReader Player::Reader() {
  return all_ ? recording::FrameReader(recording_, *all_, buffer_) : recording::FrameReader(recording_, buffer_);
}

std::optional<std::int32_t> Player::OwnNumber(std::int32_t shown) const {
  if (!all_) return shown;
  return all_->OwnFrame(shown);
}

std::int32_t Player::ShownNumber(std::int32_t own) const {
  if (!all_) return own;
  return all_->FromOwn(own).value_or(0);
}

bool Player::SetAllFrames(bool on) {
  if (!GuardLoaded()) return false;
  if (on == (all_ != nullptr)) return false;
  if (!on) {
    // A folder without an index has no numbering of its own to go back to.
    if (recording_.TotalFrames() <= 0) return false;
    // The same frame in the own numbering, else the nearest it has.
    const std::int32_t frame = all_->ToOwn(context_.CurrentFrame).value_or(0);
    UseNumbering(nullptr, frame);
    return true;
  }
  auto all = SurveyAllFrames(openedPath_);
  if (all == nullptr) return false;
  const std::int32_t frame = all->FromOwn(context_.CurrentFrame).value_or(0);
  UseNumbering(std::move(all), frame);
  return true;
}

std::shared_ptr<const recording::AllFrames> Player::SurveyAllFrames(const std::string& path) {
  // Surveyed through handles of its own, as the window's thread goes on.
  std::shared_ptr<const recording::AllFrames> all;
  std::string why;
  window_.RunBeside(texts::SurveyTitleText, [&all, &why, path](const jobs::JobControl& control) {
    auto numbered = jobs::NumberAllFrames(path, control);
    if (numbered.Ok()) {
      all = std::move(*numbered);
    } else if (!control.Cancelled()) {
      why = numbered.Error();
    }
  });
  if (all == nullptr || all->TotalFrames() == 0) {
    if (all != nullptr || !why.empty()) {
      window_.ShowMessage(texts::NoFramesOnCardText, MessageIcon::Error, why.empty() ? path : why);
    }
    return nullptr;
  }
  return all;
}

void Player::ResetFrameState(std::shared_ptr<const recording::AllFrames> all) {
  all_ = std::move(all);
  RenewAverager();
  // What was found by frame number belongs to the numbering it was found
  // in, and an index being built beside the window to the one before.
  stampBuild_ = nullptr;
  stamps_ = nullptr;
  activity_ = nullptr;
  events_.clear();
  foundSoFar_ = {};
  marks_ = {};
  window_.MarksChanged(std::nullopt);
  context_.LastShownFrame = -1;
}

void Player::UseNumbering(std::shared_ptr<const recording::AllFrames> all, std::int32_t frame) {
  if (Playing()) StopPlayback();
  ResetFrameState(std::move(all));
  window_.NumberingChanged(all_.get());
  const std::int32_t total = TotalFrames();
  // The bar scaled as an Open scales it.
  window_.SetLastFrameText(std::to_string(std::max(total - 1, 0)));
  if (total <= 0) {
    const FlagScope setting(settingBar_);
    window_.SetBarMaximum(1);
  } else {
    SetFrameRange(total - 1);
  }
  GoToFrame(std::clamp(frame, std::int32_t{0}, std::max(total - 1, 0)));
}

}  // namespace kesto::player
