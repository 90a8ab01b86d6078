// Decoding, scaling, the drawn time and libx264 for H.264 exports.
#include "video/h264_encoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "video/time_overlay.h"

namespace kesto::video {
namespace {

// x264's speed and quality for shared clips: quick to make, small enough
// to send, the drawn time sharp.
constexpr const char* X264Preset = "veryfast";
constexpr const char* X264Quality = "23";  // crf
// x264 holds a few pictures for each thread, each frame it looks ahead and
// each B-frame: up to full HD as many as the preset wants, above it (up to
// 4096 a side) one thread, no look-ahead and no B-frames, so that an export
// stays under 600 MB (measured at 4096 x 4096: 451 MB, 462 MB with the
// time's band of 254 lines below; 542 MB with two frames of look-ahead,
// more with the preset's three B-frames too).
constexpr long LargePixels = 1920L * 1088;
constexpr unsigned MaxEncoderThreads = 4;

bool IsLarge(PictureSize size) { return static_cast<long>(size.Width) * size.Height > LargePixels; }

int EncoderThreads(PictureSize size) {
  if (IsLarge(size)) return 1;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, MaxEncoderThreads));
}

const char* EncoderLookahead(PictureSize size) {
  return IsLarge(size) ? "0" : "10";  // frames; 10 is the preset's own
}

// How many encoder ticks to a clip tick: up to 1000, keeping the encoder's
// at least a microsecond.
int EncoderTickFactor(int tickDen) { return std::clamp(1000000 / std::max(tickDen, 1), 1, 1000); }

}  // namespace

os::Status H264Encoder::OpenDecoder() {
  const AVCodec* mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
  if (mjpeg == nullptr) return os::Failure{"libavcodec has no JPEG decoder"};
  packet_.reset(av_packet_alloc());
  decoder_.reset(avcodec_alloc_context3(mjpeg));
  decoded_.reset(av_frame_alloc());
  if (packet_ == nullptr || decoder_ == nullptr || decoded_ == nullptr) return LibavFailure(AVERROR(ENOMEM));
  return LibavStatus(avcodec_open2(decoder_.get(), mjpeg, nullptr));
}

os::Result<PictureSize> H264Encoder::Decode(std::span<const std::uint8_t> jpeg) {
  // The decoder reads a little past the data's end.
  jpeg_.assign(jpeg.begin(), jpeg.end());
  jpeg_.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
  av_packet_unref(packet_.get());
  packet_->data = jpeg_.data();
  packet_->size = static_cast<int>(jpeg.size());
  int status = avcodec_send_packet(decoder_.get(), packet_.get());
  if (status >= 0) status = avcodec_receive_frame(decoder_.get(), decoded_.get());
  packet_->data = nullptr;
  packet_->size = 0;
  if (status < 0) return os::Failure{"its picture does not decode: " + LibavFailure(status).Text};
  return PictureSize{decoded_->width, decoded_->height};
}

void H264Encoder::DropDecoded() { av_frame_unref(decoded_.get()); }

os::Status H264Encoder::OpenEncoder(PictureSize picture, const VideoSettings& settings, bool globalHeader,
                                    Complaints& complaints) {
  area_ = picture;
  place_ = settings.Time;
  // The band goes below the picture, which stays as large as it was.
  band_ = place_ == TimePlace::Below ? TimeBandHeight(picture.Width, picture.Height) : 0;
  const PictureSize size{picture.Width, picture.Height + band_};
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  if (x264 == nullptr) return os::Failure{"libavcodec has no libx264 encoder"};
  encoder_.reset(avcodec_alloc_context3(x264));
  picture_.reset(av_frame_alloc());
  if (encoder_ == nullptr || picture_ == nullptr) return LibavFailure(AVERROR(ENOMEM));
  SendComplaintsOf(*encoder_, complaints);

  encoder_->width = size.Width;  // even (video_size.h), as is the band
  encoder_->height = size.Height;
  encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
  encoder_->color_range = AVCOL_RANGE_MPEG;
  // Finer than the frames need: x264 places the decoding times of
  // reordered frames between them. Never finer than a microsecond, though:
  // mp4 keeps a frame's duration in 32 bits of these ticks.
  encoder_->time_base = AVRational{settings.TickNum, settings.TickDen * EncoderTickFactor(settings.TickDen)};
  encoder_->framerate = settings.FrameRateNum > 0 ? AVRational{settings.FrameRateNum, settings.FrameRateDen}
                                                  : AVRational{settings.AverageRateNum, settings.AverageRateDen};
  encoder_->thread_count = EncoderThreads(size);
  if (globalHeader) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  LibavOptions options;
  options.Set("preset", X264Preset);
  options.Set("crf", X264Quality);
  options.Set("rc-lookahead", EncoderLookahead(size));
  // No B-frames above full HD: x264 holds three more pictures for them,
  // a third of its memory at 4096 x 2560.
  if (IsLarge(size)) options.Set("bf", "0");
  const os::Status opened = LibavStatus(avcodec_open2(encoder_.get(), x264, options.Get()));
  if (!opened.Ok()) return opened;

  picture_->format = encoder_->pix_fmt;
  picture_->width = encoder_->width;
  picture_->height = encoder_->height;
  return LibavStatus(av_frame_get_buffer(picture_.get(), 0));
}

os::Status H264Encoder::Encode(const VideoFrame& frame, const VideoClock& clock, Placement place,
                               Container& container) {
  scaler_.reset(sws_getCachedContext(scaler_.release(), decoded_->width, decoded_->height,
                                     static_cast<AVPixelFormat>(decoded_->format), place.Width, place.Height,
                                     AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (scaler_ == nullptr) return os::Failure{"cannot convert the decoded pictures to yuv420p"};
  // The encoder may still hold the last picture.
  if (const os::Status writable = LibavStatus(av_frame_make_writable(picture_.get())); !writable.Ok()) return writable;
  if (place.Width != area_.Width || place.Height != area_.Height) FillBlack();
  std::uint8_t* const into[] = {picture_->data[0] + place.Y * picture_->linesize[0] + place.X,
                                picture_->data[1] + place.Y / 2 * picture_->linesize[1] + place.X / 2,
                                picture_->data[2] + place.Y / 2 * picture_->linesize[2] + place.X / 2, nullptr};
  sws_scale(scaler_.get(), decoded_->data, decoded_->linesize, 0, decoded_->height, into, picture_->linesize);
  DropDecoded();
  const std::string text = DrawnTimeText(frame.Stamp, frame.Number, place_);
  DrawTimeBox({picture_->data[0], picture_->linesize[0]}, {picture_->data[1], picture_->linesize[1]},
              {picture_->data[2], picture_->linesize[2]}, TimeBox(area_.Width, area_.Height, place_, text), text);
  const StreamSpan span = clock.Ticks(frame, encoder_->time_base);
  picture_->pts = span.Start;
  durations_[span.Start] = span.End - span.Start;
  return Send(picture_.get(), container);
}

os::Status H264Encoder::Drain(Container& container) { return Send(nullptr, container); }

// Limited-range black over the whole picture, around a smaller one.
void H264Encoder::FillBlack() {
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? picture_->height : (picture_->height + 1) / 2;
    std::memset(picture_->data[plane], plane == 0 ? 16 : 128,
                static_cast<std::size_t>(picture_->linesize[plane]) * static_cast<std::size_t>(rows));
  }
}

os::Status H264Encoder::Send(const AVFrame* picture, Container& container) {
  if (const os::Status sent = LibavStatus(avcodec_send_frame(encoder_.get(), picture)); !sent.Ok()) return sent;
  for (;;) {
    const int status = avcodec_receive_packet(encoder_.get(), packet_.get());
    if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return {};
    if (status < 0) return LibavFailure(status);
    // The encoder tells no durations; without them mp4 cuts the last
    // frame off.
    if (const auto duration = durations_.find(packet_->pts); duration != durations_.end()) {
      packet_->duration = duration->second;
      durations_.erase(duration);
    }
    if (const os::Status written = container.WriteEncoded(*packet_, encoder_->time_base); !written.Ok()) return written;
  }
}

}  // namespace kesto::video
