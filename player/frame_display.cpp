// ShowFrame: the one way a frame reaches the screen.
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
  recording::FrameReader reader(recording_, buffer_);
  const recording::FrameHeaderRead read = reader.ReadHeader(frame);
  if (!read.HeaderValid) {
    status = read.State == FrameState::Bad ? FrameBad : FrameReadError;
  } else {
    // A zero-length slot goes on too: its empty picture fails to load below.
    window_.SetFrameNumberText(std::to_string(frame));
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
    return status;
  }
  const std::span<const std::uint8_t> picture(buffer_.data(), pictureBytes);
  if (!window_.LoadPicture(picture)) status = FrameBad;
  if (!window_.DrawPicture()) status = FrameBad;
  return status;
}

}  // namespace kesto::player
