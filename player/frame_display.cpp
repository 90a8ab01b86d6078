// ShowFrame: the one way a frame reaches the screen.
#include "jobs/frame_verdict.h"
#include "player/player.h"
#include "player/texts.h"
#include "recording/frame_reader.h"

namespace kesto::player {

using recording::ExtractStatus;
using recording::FrameState;

FrameStatus Player::ShowFrame(std::int32_t frame) {
  if (context_.State != StateLoaded) return FrameReadError;
  // A snapshot is copying the temporary picture; it must not change under it.
  if (context_.Capturing) return FrameOk;
  if (frame == context_.LastShownFrame) return FrameOk;
  // Counted as shown before reading, so a failing frame is not retried at once.
  context_.LastShownFrame = frame;

  FrameStatus status = FrameOk;
  std::size_t pictureBytes = 0;  // JPEG bytes in buffer_, all of them written to the temporary picture
  recording::FrameReader reader = Reader();
  const recording::FrameHeaderRead read = reader.ReadHeader(frame);
  // The number always names the frame asked for, so that what the area
  // shows below is never taken for another frame's picture.
  window_.SetFrameNumberText(std::to_string(frame));
  window_.FrameOutsideIndex(all_ != nullptr && !all_->OwnFrame(frame));
  window_.FrameShown(read.HeaderValid ? read.When : std::nullopt);
  if (!read.HeaderValid) {
    status = read.State == FrameState::Bad ? FrameBad : FrameReadError;
  } else {
    // A zero-length slot goes on too: its empty picture fails to load below.
    window_.SetDateText(read.Stamp.Date);
    window_.SetTimeText(read.Stamp.Time);
    const auto extracted = reader.ExtractPicture(read, tempPicture_);
    if (extracted == ExtractStatus::Ok) {
      // Only now does the temporary picture hold this frame, so only now
      // may snapshots carry its name.
      context_.CaptureBaseName = read.Stamp.BaseName;
      pictureBytes = read.Header.JpegLength;
    } else {
      status = extracted == ExtractStatus::ReadError ? FrameReadError : FrameBad;
    }
  }

  if (status != FrameOk) {
    window_.SetDateText(texts::NoDateText);
    window_.SetTimeText(texts::NoTimeText);
    ShowNoPicture();
    return status;
  }
  // The window's draw gives the same verdict as every command and job: an
  // incomplete picture is shown and counts as shown; a bad one is not.
  const std::span<const std::uint8_t> picture(buffer_.data(), pictureBytes);
  const bool loaded = window_.LoadPicture(picture);
  if (Adjusting()) {
    // The averager decodes the frame itself, once while it stays among
    // the frames around the shown one.
    if (!loaded || !ShowAdjusted(frame)) {
      ShowNoPicture();
      return FrameBad;
    }
    pictureShown_ = true;
    return FrameOk;
  }
  const jobs::PictureVerdict verdict =
      jobs::JudgeDrawing(loaded, loaded ? window_.DrawPicture() : imaging::DrawResult{});
  if (verdict.State == FrameState::Bad) {
    ShowNoPicture();
    return FrameBad;
  }
  pictureShown_ = true;
  return FrameOk;
}

void Player::ShowNoPicture() {
  pictureShown_ = false;
  window_.ShowPictureUnavailable(texts::PictureUnavailableText);
}

}  // namespace kesto::player
