// The average of the frames around a shown one, for a camera that does not
// move: sensor and JPEG noise differ from frame to frame while the scene
// stays, so the mean of K frames shows the still parts more cleanly
// (anything that moves is smeared). Decoded frames are kept, so stepping
// one frame on decodes one frame, not K.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imaging/jpeg_picture.h"
#include "imaging/rgb_image.h"
#include "os/result.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct AveragedFrame {
  // The mean of the frames that went in, each channel rounded; with one
  // frame, that frame's picture as decoded at its own size. Owned by the
  // averager, valid until its next call.
  const imaging::RgbImage* Picture = nullptr;
  std::vector<std::int32_t> Averaged;  // the frames that went in, the shown one too, in order
  // Frames of the window left out: bad or unreadable, or of another size
  // than the shown frame.
  std::vector<std::int32_t> LeftOut;
};

class FrameAverager {
 public:
  static constexpr int MaxFrames = 16;
  // Decoded frames kept at most, the sum buffer included: sixteen frames of
  // 1920 x 1080 fit, sixteen of a hostile 8192 x 8192 header do not.
  static constexpr std::size_t MaxKeptBytes = std::size_t{256} << 20;

  // Reads through reader, whose frames are 0 .. total - 1; both borrowed.
  FrameAverager(recording::FrameReader& reader, std::int32_t total) : reader_(&reader), total_(total) {}

  // The frames of the window of count (1 to MaxFrames) around frame:
  // count / 2 before it and the rest after, moved inwards at the ends of
  // the recording; frames already decoded for the last call are used again.
  static std::pair<std::int32_t, std::int32_t> Window(std::int32_t frame, int count, std::int32_t total);

  // The average of the window's frames that draw (good or incomplete) and
  // have the shown frame's size. Fails, saying why, when the shown frame
  // itself does not draw, is out of range, or the window's frames would
  // take more than MaxKeptBytes; count outside 1 to MaxFrames is clamped.
  os::Result<AveragedFrame> Average(std::int32_t frame, int count);

  recording::FrameReader& Reader() const { return *reader_; }

  // Forgets the decoded frames: the recording's files changed.
  void Forget() {
    kept_.clear();
    summed_.clear();
    sumWidth_ = 0;  // the sum starts again
  }

  // Frames decoded so far, for tests and the benchmark.
  std::int64_t Decodes() const { return decodes_; }

 private:
  struct Kept {
    bool Drawn = false;  // good or incomplete
    // Not drawn, its picture being of another size than the one asked for:
    // Width x Height.
    bool OtherSize = false;
    int Width = 0;
    int Height = 0;
    std::string Problem;  // why not, when not
    imaging::RgbImage Picture;
  };

  // The frame, read and drawn once while it stays in the window; of any
  // size when width is 0.
  const Kept& Decoded(std::int32_t frame, int width, int height);

  recording::FrameReader* reader_;
  std::int32_t total_;
  imaging::JpegPicture decoder_;
  std::map<std::int32_t, Kept> kept_;
  imaging::RgbImage spare_;  // the pixels of a frame that left the window
  // Adds picture to the sum, or takes it out.
  void Accumulate(const imaging::RgbImage& picture, bool add);

  imaging::RgbImage average_;
  // The sum of the pictures of summed_ (sorted), each channel: sixteen
  // levels of 255 fit in sixteen bits.
  std::vector<std::uint16_t> sum_;
  std::vector<std::int32_t> summed_;
  int sumWidth_ = 0;
  int sumHeight_ = 0;

  std::int64_t decodes_ = 0;
};

}  // namespace kesto::jobs
