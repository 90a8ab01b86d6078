// Looking closely at the shown frame: its adjustments and averaging, the
// line over the picture that says which are on, and the saved view.
#include <algorithm>
#include <variant>

#include "jobs/saved_view.h"
#include "os/file.h"
#include "player/flag_scope.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

using texts::MainText;
using texts::TextKey;

namespace {

// The window's name of an adjustment step.
std::string StepText(std::string_view step) {
  if (step == "auto-levels") return texts::AdjustAutoLevelsText;
  if (step == "brightness") return texts::AdjustBrightnessText;
  if (step == "contrast") return texts::AdjustContrastText;
  if (step == "gamma") return texts::AdjustGammaText;
  if (step == "sharpen") return texts::AdjustSharpenText;
  return std::string(step);
}

}  // namespace

void Player::SetAdjustments(const imaging::Adjustments& adjust) {
  if (adjust == adjust_) return;
  adjust_ = adjust;
  AdjustmentsChanged();
}

void Player::SetAverageCount(int count) {
  count = std::clamp(count, 1, jobs::FrameAverager::MaxFrames);
  if (count == averageCount_) return;
  averageCount_ = count;
  AdjustmentsChanged();
}

void Player::ResetAdjustments() {
  if (!Adjusting() && adjust_ == imaging::Adjustments{}) return;
  adjust_ = {};
  averageCount_ = 1;
  AdjustmentsChanged();
}

std::string Player::AdjustedText() const {
  std::string line;
  const auto add = [&line](const std::string& part) {
    line += line.empty() ? texts::AdjustedPrefixText : texts::AdjustedSeparatorText;
    line += part;
  };
  for (const auto& step : adjust_.Steps()) add(StepText(step.Name));
  if (averageCount_ > 1) {
    add(texts::Filled(texts::AdjustedAverageText, {std::to_string(averageCount_)}));
  }
  return line;
}

void Player::AdjustmentsChanged() {
  window_.SetAdjustedText(AdjustedText());
  if (context_.State != StateLoaded || context_.LastShownFrame < 0) return;
  // The frame shown, again: while playing too, so the change shows before
  // the next frame is due.
  const std::int32_t frame = context_.LastShownFrame;
  context_.LastShownFrame = -1;
  ShowFrame(frame);
}

bool Player::ShowAdjusted(std::int32_t frame) {
  if (averager_ == nullptr) return false;
  const auto averaged = averager_->Average(frame, averageCount_);
  if (!averaged.Ok()) return false;
  // The averager's picture is valid until its next call: adjusted in a copy.
  adjusted_ = *averaged->Picture;
  imaging::ApplyAdjustments(adjust_, adjusted_);
  window_.DrawAdjusted(adjusted_);
  return true;
}

void Player::RenewAverager() {
  // Frames decoded from the former files, or in the other numbering, are
  // not the ones now numbered so.
  averageReader_ = all_ ? recording::FrameReader(recording_, *all_, averageBuffer_)
                        : recording::FrameReader(recording_, averageBuffer_);
  averager_ = std::make_unique<jobs::FrameAverager>(averageReader_, TotalFrames());
}

void Player::SaveView() {
  if (!GuardLoaded()) return;
  // The view's record names the frame by the recording's own number, data
  // file and slot.
  if (all_ != nullptr) {
    window_.ShowMessage(texts::SaveViewOwnNumberingText, MessageIcon::Error);
    return;
  }
  const std::int32_t frame = context_.LastShownFrame;
  if (!pictureShown_ || frame < 0 || averager_ == nullptr) {
    window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error,
                        "frame " + std::to_string(context_.CurrentFrame) + " has no picture to save");
    return;
  }
  // Holds ShowFrame off while the view is made from the frame shown.
  const FlagScope capturing(context_.Capturing);
  jobs::ViewRequest request;
  request.Frame = frame;
  request.Visible = window_.VisiblePart();
  request.Average = averageCount_;
  request.Adjust = adjust_;
  request.Program = "kesto-player";
  request.Version = KESTO_VERSION;
  const auto made = jobs::MakeView(recording_, *averager_, request);
  if (const auto* failed = std::get_if<jobs::ViewFailure>(&made)) {
    window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error, failed->Reason);
    return;
  }
  const auto& view = std::get<jobs::MadeView>(made);
  // Made where snapshots go, at the first file kept there.
  os::EnsureDirectories(context_.CaptureDir);
  for (int n = 1; n <= MaxSnapshotsPerStamp; ++n) {
    const std::string path = context_.CaptureDir + context_.CaptureBaseName + std::to_string(n) + ".png";
    if (os::PathTaken(path) || os::PathTaken(jobs::RecordPath(path))) continue;
    const os::Status written = jobs::WriteView(path, view);
    if (!written.Ok()) {
      window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error, written.Error());
      return;
    }
    RememberFile("view", path, frame, frame);
    window_.ShowMessage(MainText(TextKey::SavedToText) + path, MessageIcon::None);
    return;
  }
  window_.ShowMessage(MainText(TextKey::SaveFailedText), MessageIcon::Error,
                      context_.CaptureDir + context_.CaptureBaseName + "1.png to " +
                          std::to_string(MaxSnapshotsPerStamp) + ".png\nall of them exist already");
}

}  // namespace kesto::player
