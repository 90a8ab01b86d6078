// The one verdict on a frame, which the window, every kesto-tag command, the
// jobs and the check window all give: its slot read as the player reads it
// and its picture drawn as the window draws it. A frame is good (it draws
// and the decoder warned of nothing), incomplete (it draws, but the decoder
// warned: its data end early or corrupt data were skipped), bad (its slot
// holds no frame, or its picture cannot be drawn) or unreadable.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "imaging/jpeg_picture.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct PictureVerdict {
  recording::FrameState State = recording::FrameState::Good;  // good, incomplete or bad
  // Why the picture is not good: "its picture cannot be drawn: Unsupported
  // marker type", "its picture is incomplete: Premature end of JPEG file".
  std::string Problem;
};

// What a load and a draw of a frame's picture say of the frame; a picture
// that did not load is bad and its draw is not looked at.
PictureVerdict JudgeDrawing(bool loaded, const imaging::DrawResult& drawn);

// libjpeg's text for one of its message codes, its printf arguments left
// out: "Unsupported JPEG data precision".
std::string DecoderMessage(int code);

// Draws pictures with the window's own decoder into a target of the
// window's picture size, as the frame display does. One per thread.
class PictureCheck {
 public:
  // The window's picture area.
  static constexpr int Width = 352;
  static constexpr int Height = 288;

  PictureCheck();
  PictureVerdict Judge(std::span<const std::uint8_t> jpeg);

 private:
  imaging::JpegPicture picture_;
  std::vector<std::uint8_t> target_;
};

// Reads frames through a reader and, when their data were read, draws their
// pictures: the whole verdict. One per thread.
class FrameJudge {
 public:
  explicit FrameJudge(recording::FrameReader& reader) : reader_(&reader) {}

  // The frame with its State and Problem as the verdict says; a frame that is
  // not good names its place through Reader().Where().
  recording::FrameRead Judge(std::int32_t frame) { return Judge(frame, {}); }
  // The same, but a frame whose slot reads good and whose picture clean
  // says already drew cleanly (the verdict another pass gave the same
  // data) is not decoded again.
  recording::FrameRead Judge(std::int32_t frame, const std::function<bool(const recording::FrameRead&)>& clean);
  recording::FrameReader& Reader() const { return *reader_; }

 private:
  recording::FrameReader* reader_;
  PictureCheck pictures_;
};

}  // namespace kesto::jobs
