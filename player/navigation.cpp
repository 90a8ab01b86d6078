// Moving through a recording: open, step, jump, the position bar and speed.
#include <cmath>
#include <optional>
#include <utility>

#include "os/file.h"
#include "player/flag_scope.h"
#include "player/player.h"
#include "player/texts.h"

namespace kesto::player {

using texts::MainText;
using texts::TextKey;

// tempPicture_ must read TempPicturePath here, before the body moves that string into context_.
Player::Player(PlayerWindow& window, PlayerPaths paths) : window_(window), tempPicture_(paths.TempPicturePath) {
  context_.CaptureDir = std::move(paths.CaptureDir);
  context_.TempPicturePath = std::move(paths.TempPicturePath);
}

bool Player::GuardLoaded(bool userAction) {
  if (context_.State != StateIdle) return true;
  if (userAction) window_.ShowMessage(MainText(TextKey::NotLoadedText), MessageIcon::Error);
  return false;
}

void Player::OpenCommand() {
  const auto path = window_.AskRecordingPath();
  if (path) OpenPath(*path);
}

namespace {

// The first data file of an incomplete set, in the recorder's order, that
// is a recording on its own: it opens as its own path opens, so the
// window's readers beside it see the same frames.
std::optional<std::string> PresentFileAlone(const recording::RecordingSet& set) {
  for (const std::string& file : set.PresentDataFiles()) {
    recording::RecordingSet alone;
    if (alone.Open(file) == recording::OpenSingleFile && alone.TotalFrames() > 0) return file;
  }
  return std::nullopt;
}

}  // namespace

void Player::OpenPath(const std::string& path) {
  // The new recording opens aside: until it has, the one open now stays open
  // and working, and the window keeps showing it.
  recording::RecordingSet opened;
  const auto result = opened.Open(path);
  // A folder of data files without an index: every frame they hold, not
  // the picked one's alone (a lone file still opens alone, below).
  if (recording::DataFilesWithoutIndex(path) > 1) {
    if (auto all = SurveyAllFrames(path)) {
      opened_ = result;
      UseRecording(std::move(opened), path, false, std::move(all));
      return;
    }
  }
  if (result != recording::OpenUnknown) {
    opened_ = result;
    UseRecording(std::move(opened), path, result == recording::OpenSingleFile);
    return;
  }

  if (opened.MissingDataFiles().empty()) {
    window_.ShowMessage(MainText(TextKey::UnknownFileText), MessageIcon::Error, os::ShownPath(path) + "\n" + opened.WhyUnknown());
    return;
  }
  const std::string details = os::ShownPath(path) + "\n" + texts::Filled(texts::MissingFilesText, {opened.MissingNames()});
  const auto alone = PresentFileAlone(opened);
  if (!alone) {
    window_.ShowMessage(MainText(TextKey::UnknownFileText), MessageIcon::Error, details);
    return;
  }
  const std::string offer = texts::Filled(texts::OpenPresentFileText, {alone->substr(recording::FolderOf(*alone).size())});
  if (!window_.AskQuestion(MainText(TextKey::UnknownFileText), details + "\n" + offer)) return;
  recording::RecordingSet present;
  if (present.Open(*alone) == recording::OpenUnknown) {  // gone since it was asked about
    window_.ShowMessage(MainText(TextKey::UnknownFileText), MessageIcon::Error, os::ShownPath(*alone) + "\n" + present.WhyUnknown());
    return;
  }
  // The question told the user the set is incomplete: no second message.
  opened_ = recording::OpenSingleFile;
  UseRecording(std::move(present), *alone, false);
}

void Player::UseRecording(recording::RecordingSet opened, const std::string& path, bool announceIncomplete,
                          std::shared_ptr<const recording::AllFrames> all) {
  recording_ = std::move(opened);
  ResetFrameState(std::move(all));
  ++opens_;
  openedPath_ = path;
  region_.reset();
  timeOfDay_.reset();
  LoadNotes();
  window_.RecordingOpened(path);
  window_.NumberingChanged(all_.get());
  if (announceIncomplete) {
    window_.ShowMessage(MainText(TextKey::IncompleteText), MessageIcon::Error, recording_.WhyIncomplete());
  }
  const std::int32_t total = TotalFrames();
  if (total <= 0) {
    window_.SetLastFrameText("0");
    const FlagScope setting(settingBar_);
    window_.SetBarMaximum(1);
  } else {
    window_.SetLastFrameText(std::to_string(total - 1));
    SetFrameRange(total - 1);
  }
  context_.State = StateLoaded;
  context_.CurrentFrame = 0;
  {
    const FlagScope setting(settingBar_);
    window_.SetBarPosition(0);
  }
  ShowFrame(0);
  NoteStaleIndex();
}

// The scale is kept as a 32-bit float, but the products and quotients with
// it are formed in wider precision before they are cut toward zero: so the
// last frame of 999 sits on bar step 368, and step 369 of 9999 frames gives
// frame 9998.

void Player::SetFrameRange(std::int32_t lastFrame) {
  // With a width of 400, last frame 1000 gives scale 2.5 and 400 steps; last frame 100 gives 0.25,
  // raised to 1, and 100 steps. The floor of 1 also keeps SetBarPosition from dividing by zero for
  // a single frame.
  const int width = window_.BarWidth();
  context_.BarScale = static_cast<float>(static_cast<double>(lastFrame) / width);
  {
    const FlagScope setting(settingBar_);
    if (context_.BarScale > 1.0f) {
      window_.SetBarMaximum(width);
    } else {
      context_.BarScale = 1.0f;
      window_.SetBarMaximum(lastFrame);
    }
  }
  context_.SuppressBarChange = false;
}

void Player::SetBarPosition(std::int32_t frame) {
  // Makes BarChange drop the notification of this move. Read back, the step could name an earlier
  // frame: at scale 2.5 frame 4 lands on step 1, which gives frame 2.
  context_.SuppressBarChange = true;
  const FlagScope setting(settingBar_);
  window_.SetBarPosition(static_cast<int>(std::trunc(frame / static_cast<double>(context_.BarScale))));
}

std::int32_t Player::FrameFromBar() const {
  return static_cast<std::int32_t>(std::trunc(window_.BarPosition() * static_cast<double>(context_.BarScale)));
}

void Player::BarChange() {
  if (context_.SuppressBarChange) {
    context_.SuppressBarChange = false;
    return;
  }
  if (!GuardLoaded(!settingBar_)) return;
  const std::int32_t frame = FrameFromBar();
  context_.CurrentFrame = frame;
  if (frame < TotalFrames()) ShowFrame(frame);
}

void Player::StepForward() {
  if (!GuardLoaded()) return;
  if (context_.CurrentFrame < TotalFrames() - 1) {
    ++context_.CurrentFrame;
    ShowFrame(context_.CurrentFrame);
    SetBarPosition(context_.CurrentFrame);
  }
}

void Player::StepBack() {
  if (!GuardLoaded()) return;
  if (context_.CurrentFrame > 0) {
    --context_.CurrentFrame;
    ShowFrame(context_.CurrentFrame);
    SetBarPosition(context_.CurrentFrame);
  }
}

void Player::Jump() {
  if (!GuardLoaded()) return;
  const auto number = window_.JumpNumber();
  if (!number) return;
  const int n = *number;
  if (n < TotalFrames()) {
    ShowFrame(n);
    context_.CurrentFrame = n;
    SetBarPosition(n);
  } else {
    // Runs Jump again, nested, through the box's change notification.
    window_.SetJumpText(texts::JumpResetText);
  }
}

void Player::GoToFrame(std::int32_t frame) {
  if (!GuardLoaded()) return;
  if (frame < 0 || frame >= TotalFrames()) return;
  ShowFrame(frame);
  context_.CurrentFrame = frame;
  SetBarPosition(frame);
}

void Player::GoToLastFrame() {
  if (!GuardLoaded()) return;
  GoToFrame(TotalFrames() - 1);
}

// The bar runs against the step: at its maximum the step is 0 and FramePauseMs gives 1 ms; ten
// below, the step is 10 and the pause 501 ms.
void Player::SpeedChange() { context_.SpeedStep = window_.SpeedBarMaximum() - window_.SpeedBarPosition(); }

// Idle also ends a running playback loop, which tests the state before each frame.
void Player::WindowClose() { context_.State = StateIdle; }

}  // namespace kesto::player
