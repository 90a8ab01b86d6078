/*
 * Gives a frame its state and the reason for it from two sources: how its slot read, then how its
 * picture decoded. A slot that did not read good keeps the reader's verdict and is not drawn.
 * Otherwise the picture is loaded and drawn into a buffer reused between calls, and JudgeDrawing
 * maps the outcome to good, incomplete or bad.
 */
#include "jobs/frame_verdict.h"

#include "imaging/jpeg_errors.h"

namespace kesto::jobs {

std::string DecoderMessage(int code) { return imaging::JpegMessage(code); }

PictureVerdict JudgeDrawing(bool loaded, const imaging::DrawResult& drawn) {
  using recording::FrameState;
  if (!loaded) return {FrameState::Bad, "its picture cannot be loaded: no usable JPEG header"};
  if (!drawn.ok) {
    if (drawn.tooCostly) return {FrameState::Bad, "its picture is too costly to draw"};
    if (drawn.errorCode != 0) return {FrameState::Bad, "its picture cannot be drawn: " + DecoderMessage(drawn.errorCode)};
    return {FrameState::Bad, "its picture cannot be drawn"};
  }
  // A draw can succeed and still carry warnings; the first one's text is reported, however many
  // followed.
  if (drawn.warnings > 0) return {FrameState::Incomplete, "its picture is incomplete: " + DecoderMessage(drawn.firstWarning)};
  return {};
}

PictureCheck::PictureCheck()
    : target_(static_cast<std::size_t>(Width) * Height * imaging::BytesPerPixel(imaging::PixelLayout::Rgb32)) {}

PictureVerdict PictureCheck::Judge(std::span<const std::uint8_t> jpeg) {
  if (!picture_.LoadBytes(jpeg.data(), jpeg.size())) return JudgeDrawing(false, {});
  const imaging::RgbView view{target_.data(), Width, Height,
                               Width * imaging::BytesPerPixel(imaging::PixelLayout::Rgb32),
                               imaging::PixelLayout::Rgb32};
  return JudgeDrawing(true, picture_.Draw(view));
}

recording::FrameRead FrameJudge::Judge(std::int32_t frame,
                                       const std::function<bool(const recording::FrameRead&)>& clean) {
  recording::FrameRead read = reader_->ReadFrame(frame);
  // clean is asked only about a slot that read good; with an empty function every such picture is
  // drawn.
  if (read.State != recording::FrameState::Good || (clean && clean(read))) return read;
  PictureVerdict picture = pictures_.Judge(read.Jpeg);
  read.State = picture.State;
  read.Problem = std::move(picture.Problem);
  return read;
}

}  // namespace kesto::jobs
