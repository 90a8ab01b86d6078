// The video writer over libav, built as the module that export loads: the
// frames' way into the container, copied (container.h) or re-encoded
// (h264_encoder.h), with the time track beside them.
#include <memory>
#include <optional>
#include <string>

#include "video/container.h"
#include "video/h264_encoder.h"
#include "video/libav_complaints.h"
#include "video/video_clock.h"
#include "video/video_writer.h"

namespace kesto::video {
namespace {

bool SameSize(PictureSize a, PictureSize b) { return a.Width == b.Width && a.Height == b.Height; }

std::string SizeText(PictureSize size) { return std::to_string(size.Width) + "x" + std::to_string(size.Height); }

class LibavVideoWriter final : public VideoWriter {
 public:
  os::Status Begin(const os::FileHandle& file, const VideoSettings& settings) override {
    const ComplaintsOnThisThread routed(complaints_);
    file_ = &file;
    settings_ = settings;
    return {};
  }

  PictureSize Size() const override { return size_; }
  int BandHeight() const override { return encoder_ && container_ ? encoder_->BandHeight() : 0; }

  os::Result<FrameOutcome> AddFrame(const VideoFrame& frame) override {
    const ComplaintsOnThisThread routed(complaints_);
    auto outcome = settings_.H264 ? AddEncoded(frame) : AddCopied(frame);
    if (!outcome.Ok() || !outcome->Written) return outcome;
    const os::Status written = container_->WriteTime(frame, *clock_);
    if (!written.Ok()) return os::Failure{written.Error()};
    return outcome;
  }

  os::Status Finish() override {
    const ComplaintsOnThisThread routed(complaints_);
    if (!container_) return os::Failure{"no frame went into the video"};
    if (encoder_) {
      const os::Status drained = encoder_->Drain(*container_);
      if (!drained.Ok()) return drained;
    }
    return container_->Finish();
  }

 private:
  os::Result<FrameOutcome> AddCopied(const VideoFrame& frame) {
    if (!container_) {
      const auto started = StartWith(frame.Size, frame);
      if (!started.Ok() || !started->Written) return started;
    } else if (!SameSize(frame.Size, first_)) {
      return FrameOutcome{false, "its picture is " + SizeText(frame.Size) + ", not the video's " + SizeText(size_) +
                                     " (copied frames keep their size)"};
    }
    const os::Status copied = container_->WriteCopied(frame, *clock_);
    if (!copied.Ok()) return os::Failure{copied.Error()};
    return FrameOutcome{};
  }

  os::Result<FrameOutcome> AddEncoded(const VideoFrame& frame) {
    if (!encoder_) {
      auto encoder = std::make_unique<H264Encoder>();
      const os::Status opened = encoder->OpenDecoder();
      if (!opened.Ok()) return os::Failure{opened.Error()};
      encoder_ = std::move(encoder);
    }
    const auto picture = encoder_->Decode(frame.Jpeg);
    if (!picture.Ok()) return FrameOutcome{false, picture.Error()};
    if (!container_) {
      const auto started = StartWith(*picture, frame);
      if (!started.Ok()) return started;
      if (!started->Written) {
        encoder_->DropDecoded();
        return started;
      }
    }
    FrameOutcome outcome;
    outcome.Scaled = !SameSize(*picture, first_);
    // The first picture's size fills the video; another is fitted in.
    const Placement place = outcome.Scaled ? FitInto(*picture, size_) : Placement{0, 0, size_.Width, size_.Height};
    const os::Status encoded = encoder_->Encode(frame, *clock_, place, *container_);
    if (!encoded.Ok()) return os::Failure{encoded.Error()};
    return outcome;
  }

  // Starts the container with the first frame's picture, or says why that
  // picture cannot start it (the frame is then left out). The video starts
  // at that frame, however late in the clip: frames left out before it
  // would otherwise leave the video's start empty.
  os::Result<FrameOutcome> StartWith(PictureSize picture, const VideoFrame& frame) {
    const auto size = VideoSizeFor(picture, settings_.H264);
    if (!size.Ok()) return FrameOutcome{false, size.Error()};
    first_ = picture;
    clock_.emplace(AVRational{settings_.TickNum, settings_.TickDen}, frame);
    const os::Status started = Start(*size);
    if (!started.Ok()) return os::Failure{started.Error()};
    return FrameOutcome{};
  }

  // Starts the container for pictures of size; the writer has one only
  // once its header is written.
  os::Status Start(PictureSize size) {
    size_ = size;
    auto container = Container::Open(*file_, settings_);
    if (!container.Ok()) return container.AsStatus();
    os::Status status;
    if (settings_.H264) {
      status = encoder_->OpenEncoder(size, settings_, container->WantsGlobalHeader(), complaints_);
      if (status.Ok()) status = container->AddEncodedVideo(encoder_->Encoder());
    } else {
      status = container->AddCopiedVideo(size);
    }
    if (status.Ok()) status = container->AddTimeTrackIfWanted();
    if (status.Ok()) status = container->Start(clock_->OriginUs());
    if (status.Ok()) container_.emplace(std::move(*container));
    return status;
  }

  // First, so that it outlives the encoder, whose threads may complain to
  // it until the encoder is freed.
  Complaints complaints_;
  const os::FileHandle* file_ = nullptr;  // the caller's, open until Finish
  VideoSettings settings_;
  PictureSize first_;  // the first picture taken
  PictureSize size_;   // the video's
  std::optional<VideoClock> clock_;
  std::unique_ptr<H264Encoder> encoder_;  // H.264 only, from the first frame
  std::optional<Container> container_;    // once started
};

}  // namespace

std::unique_ptr<VideoWriter> CreateLibavVideoWriter() { return std::make_unique<LibavVideoWriter>(); }

}  // namespace kesto::video

extern "C" __attribute__((visibility("default"))) kesto::video::VideoWriter* kesto_tag_create_video_writer() {
  return kesto::video::CreateLibavVideoWriter().release();
}
