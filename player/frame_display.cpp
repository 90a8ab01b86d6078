// ShowFrame: the one way a frame reaches the screen.
#include "player/player.h"
#include "recording/frame_locator.h"
#include "player/texts.h"

namespace kesto::player {

using recording::ExtractStatus;
using recording::SlotStatus;

FrameStatus Player::ShowFrame(std::int32_t frame) {
  if (context_.State != StateLoaded) return FrameReadError;
  // A snapshot is copying the temporary picture; it must not change under it.
  if (context_.Capturing) return FrameOk;
  if (frame == recording_.LastShownFrame) return FrameOk;
  // Counted as shown before reading, so a failing frame is not retried at once.
  recording_.LastShownFrame = frame;

  FrameStatus status = FrameOk;
  std::size_t pictureBytes = 0;  // JPEG bytes in buffer_, all of them written to the temporary picture
  const auto location = recording::LocateFrame(recording_.Index(), frame);
  if (!location) {
    status = FrameReadError;
  } else {
    const auto& file = recording_.DataFile(location->File);
    const auto slot = recording::ReadSlotHeader(file, location->Slot, buffer_);
    if (slot.Status == SlotStatus::ReadError) {
      status = FrameReadError;
    } else if (slot.Status == SlotStatus::Bad) {
      status = FrameBad;
    } else {
      window_.SetFrameNumberText(std::to_string(frame));
      window_.SetDateText(slot.Stamp.Date);
      window_.SetTimeText(slot.Stamp.Time);
      const auto extracted =
          recording::ExtractPicture(file, location->Slot, slot.Header, context_.TempPicturePath, buffer_);
      if (extracted == ExtractStatus::Ok) {
        // Only now does the temporary picture hold this frame, so only now
        // may snapshots carry its name.
        context_.CaptureBaseName = slot.Stamp.BaseName;
        pictureBytes = slot.Header.JpegLength;
      } else {
        status = extracted == ExtractStatus::ReadError ? FrameReadError : FrameBad;
      }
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
