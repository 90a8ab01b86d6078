// The video writer over libavformat (and, for H.264, libavcodec and
// libswscale), built as the module that export loads.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <thread>
#include <vector>

#include "video/time_overlay.h"
#include "video/video_writer.h"
#include "os/descriptor_io.h"

namespace kesto::video {
namespace {

// libavformat 61 made the write callback's buffer const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const std::uint8_t*;
#else
using AvioBytes = std::uint8_t*;
#endif

constexpr int AvioBufferBytes = 1 << 16;
constexpr AVRational Microseconds{1, 1000000};
// x264's speed and quality for shared clips: quick to make, small enough
// to send, the drawn time sharp.
constexpr const char* X264Preset = "veryfast";
constexpr const char* X264Quality = "23";  // crf
// x264 holds a few pictures for each thread, each frame it looks ahead and
// each B-frame: up to full HD as many as the preset wants, above it (up to
// 4096 a side) one thread, no look-ahead and no B-frames, so that an export
// stays under 600 MB (measured at 4096 x 4096: 451 MB; 542 MB with two
// frames of look-ahead, more with the preset's three B-frames too).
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

// The output file as libavformat sees it: written, sought and, for mp4's
// faststart, read back through its own position.
struct FdStream {
  int Fd = -1;
  std::int64_t ReadAt = 0;  // for the reading context only
};

int WriteToFd(void* opaque, AvioBytes bytes, int size) {
  const int written = os::WriteAllAt(static_cast<FdStream*>(opaque)->Fd, bytes, static_cast<std::size_t>(size));
  return written < 0 ? written : size;
}

std::int64_t SeekFd(void* opaque, std::int64_t offset, int whence) {
  auto* stream = static_cast<FdStream*>(opaque);
  const std::int64_t length = os::LengthOf(stream->Fd);
  if (length < 0) return length;
  if (whence & AVSEEK_SIZE) return length;
  return os::MoveTo(stream->Fd, offset, whence & ~AVSEEK_FORCE);
}

int ReadFromFd(void* opaque, std::uint8_t* bytes, int size) {
  auto* stream = static_cast<FdStream*>(opaque);
  const std::int64_t n = os::ReadSomeAt(stream->Fd, bytes, static_cast<std::size_t>(size), stream->ReadAt);
  if (n < 0) return static_cast<int>(n);
  if (n == 0) return AVERROR_EOF;
  stream->ReadAt += n;
  return static_cast<int>(n);
}

std::int64_t SeekReadFd(void* opaque, std::int64_t offset, int whence) {
  auto* stream = static_cast<FdStream*>(opaque);
  const std::int64_t length = os::LengthOf(stream->Fd);
  if (length < 0) return length;
  if (whence & AVSEEK_SIZE) return length;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: stream->ReadAt = offset; break;
    case SEEK_CUR: stream->ReadAt += offset; break;
    case SEEK_END: stream->ReadAt = length + offset; break;
    default: return AVERROR(EINVAL);
  }
  return stream->ReadAt;
}

AVIOContext* NewFdContext(FdStream* stream, bool reading) {
  auto* buffer = static_cast<unsigned char*>(av_malloc(AvioBufferBytes));
  if (buffer == nullptr) return nullptr;
  AVIOContext* context = reading ? avio_alloc_context(buffer, AvioBufferBytes, 0, stream, ReadFromFd, nullptr, SeekReadFd)
                                 : avio_alloc_context(buffer, AvioBufferBytes, 1, stream, nullptr, WriteToFd, SeekFd);
  if (context == nullptr) av_free(buffer);
  return context;
}

void FreeFdContext(AVIOContext** context) {
  if (*context == nullptr) return;
  av_freep(&(*context)->buffer);
  avio_context_free(context);
}

// mp4's faststart reads the written file back to move its index to the
// front; it asks for the output by name, and gets a reader of the same
// descriptor.
int OpenForReading(AVFormatContext* s, AVIOContext** pb, const char*, int flags, AVDictionary**) {
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  auto* writing = static_cast<FdStream*>(s->pb->opaque);
  auto* stream = new FdStream{writing->Fd, 0};
  *pb = NewFdContext(stream, true);
  if (*pb == nullptr) {
    delete stream;
    return AVERROR(ENOMEM);
  }
  return 0;
}

int CloseReading(AVFormatContext*, AVIOContext* pb) {
  delete static_cast<FdStream*>(pb->opaque);
  FreeFdContext(&pb);
  return 0;
}

// The library's last complaint, kept for the error text instead of going
// to the terminal on its own.
std::string lastComplaint;

void KeepComplaint(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  char line[512];
  int prefix = 0;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Drop the "[muxer @ 0x...] " part: it means nothing to the user.
  if (const auto bracket = text.find("] "); text.starts_with("[") && bracket != std::string::npos) {
    text.erase(0, bracket + 2);
  }
  lastComplaint = text;
}

// The mov_text sample description: default box, one style, white text,
// one font.
constexpr std::uint8_t MovTextDescription[] = {
    0, 0, 0, 0,              // display flags
    1, 0xFF,                 // centred, at the bottom
    0, 0, 0, 0,              // transparent background
    0, 0, 0, 0, 0, 0, 0, 0,  // default text box
    0, 0, 0, 0, 0, 1,        // style: all characters, font 1
    0, 0x12,                 // plain, 18 points
    0xFF, 0xFF, 0xFF, 0xFF,  // white
    0, 0, 0, 0x12, 'f', 't', 'a', 'b', 0, 1,  // font table, one entry
    0, 1, 5, 'S', 'e', 'r', 'i', 'f',
};

class LibavVideoWriter final : public VideoWriter {
 public:
  ~LibavVideoWriter() override { Release(); }

  os::Status Begin(int fd, const VideoSettings& settings) override {
    av_log_set_callback(KeepComplaint);
    output_.Fd = fd;
    settings_ = settings;
    return {};
  }

  PictureSize Size() const override { return size_; }

  os::Result<FrameOutcome> AddFrame(const VideoFrame& frame) override {
    if (packet_ == nullptr && (packet_ = av_packet_alloc()) == nullptr) return Failed(AVERROR(ENOMEM));
    FrameOutcome outcome;
    if (settings_.H264) {
      if (decoder_ == nullptr) {
        const os::Status opened = OpenDecoder();
        if (!opened.Ok()) return os::Failure{opened.Error()};
      }
      const auto decoded = Decode(frame.Jpeg);
      if (!decoded.Ok()) return FrameOutcome{false, decoded.Error()};
      const PictureSize picture{decoded_->width, decoded_->height};
      if (context_ == nullptr) {
        const auto started = StartWith(picture, frame);
        if (!started.Ok()) return started;
        if (!started->Written) {
          av_frame_unref(decoded_);
          return started;
        }
      }
      outcome.Scaled = !SameSize(picture, first_);
      const os::Status encoded = EncodeFrame(frame, picture);
      if (!encoded.Ok()) return os::Failure{encoded.Error()};
    } else {
      if (context_ == nullptr) {
        const auto started = StartWith(frame.Size, frame);
        if (!started.Ok() || !started->Written) return started;
      } else if (!SameSize(frame.Size, first_)) {
        return FrameOutcome{false, "its picture is " + SizeText(frame.Size) + ", not the video's " + SizeText(size_) +
                                       " (copied frames keep their size)"};
      }
      const os::Status copied = CopyFrame(frame);
      if (!copied.Ok()) return os::Failure{copied.Error()};
    }
    if (timeTrack_ != nullptr) {
      const os::Status written = WriteTimeText(frame);
      if (!written.Ok()) return os::Failure{written.Error()};
    }
    return outcome;
  }

  os::Status Finish() override {
    if (context_ == nullptr) return Failed("no frame went into the video");
    if (encoder_ != nullptr) {
      const os::Status drained = Encode(nullptr);
      if (!drained.Ok()) return drained;
    }
    int status = av_write_trailer(context_);
    if (status < 0) return Failed(status);
    avio_flush(context_->pb);
    if (context_->pb->error < 0) return Failed(context_->pb->error);
    return {};
  }

 private:
  static bool SameSize(PictureSize a, PictureSize b) { return a.Width == b.Width && a.Height == b.Height; }
  static std::string SizeText(PictureSize size) {
    return std::to_string(size.Width) + "x" + std::to_string(size.Height);
  }

  // Starts the container with the first frame's picture, or says why that
  // picture cannot start it (the frame is then left out). The video starts
  // at that frame, however late in the clip: frames left out before it
  // would otherwise leave the video's start empty.
  os::Result<FrameOutcome> StartWith(PictureSize picture, const VideoFrame& frame) {
    const auto size = VideoSizeFor(picture, settings_.H264);
    if (!size.Ok()) return FrameOutcome{false, size.Error()};
    first_ = picture;
    origin_ = frame.Start;
    originUs_ = frame.StartUs;
    const os::Status started = Start(*size);
    if (!started.Ok()) return os::Failure{started.Error()};
    return FrameOutcome{};
  }

  // Starts the container for pictures of size.
  os::Status Start(PictureSize size) {
    size_ = size;
    const VideoSettings& settings = settings_;
    const AVOutputFormat* format = av_guess_format(settings.Container.c_str(), nullptr, nullptr);
    if (format == nullptr) return Failed("no " + settings.Container + " writer in libavformat");
    int status = avformat_alloc_output_context2(&context_, format, nullptr, nullptr);
    if (status < 0) return Failed(status);
    context_->pb = NewFdContext(&output_, false);
    if (context_->pb == nullptr) return Failed(AVERROR(ENOMEM));
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;
    context_->io_open = OpenForReading;
    context_->io_close2 = CloseReading;

    const os::Status video = settings.H264 ? AddH264Stream(format) : AddMjpegStream();
    if (!video.Ok()) return video;
    if (settings.TimeTrack) {
      const os::Status track = AddTimeTrack();
      if (!track.Ok()) return track;
    }
    if (!AddChapters()) return Failed(AVERROR(ENOMEM));
    if (!settings.CreationTime.empty()) {
      av_dict_set(&context_->metadata, "creation_time", settings.CreationTime.c_str(), 0);
    }
    if (!settings.DateText.empty() && settings.Container == "avi") {
      av_dict_set(&context_->metadata, "date", settings.DateText.c_str(), 0);
    }

    AVDictionary* options = nullptr;
    if (settings.H264 && settings.Container == "mp4") av_dict_set(&options, "movflags", "+faststart", 0);
    status = avformat_write_header(context_, &options);
    av_dict_free(&options);
    if (status < 0) return Failed(status);
    return {};
  }

  os::Status AddMjpegStream() {
    video_ = avformat_new_stream(context_, nullptr);
    if (video_ == nullptr) return Failed(AVERROR(ENOMEM));
    AVCodecParameters* codec = video_->codecpar;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = AV_CODEC_ID_MJPEG;
    codec->width = size_.Width;
    codec->height = size_.Height;
    codec->color_range = AVCOL_RANGE_JPEG;
    video_->time_base = AVRational{settings_.TickNum, settings_.TickDen};
    if (settings_.FrameRateNum > 0) {
      video_->avg_frame_rate = video_->r_frame_rate = AVRational{settings_.FrameRateNum, settings_.FrameRateDen};
    }
    return {};
  }

  os::Status AddH264Stream(const AVOutputFormat* format) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr) return Failed("libavcodec has no libx264 encoder");
    encoder_ = avcodec_alloc_context3(x264);
    picture_ = av_frame_alloc();
    if (encoder_ == nullptr || picture_ == nullptr) return Failed(AVERROR(ENOMEM));
    int status = 0;

    encoder_->width = size_.Width;  // even (video_size.h)
    encoder_->height = size_.Height;
    encoder_->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder_->color_range = AVCOL_RANGE_MPEG;
    // Finer than the frames need: x264 places the decoding times of
    // reordered frames between them. Never finer than a microsecond, though:
    // mp4 keeps a frame's duration in 32 bits of these ticks.
    encoder_->time_base = AVRational{settings_.TickNum, settings_.TickDen * EncoderTickFactor(settings_.TickDen)};
    encoder_->framerate = settings_.FrameRateNum > 0 ? AVRational{settings_.FrameRateNum, settings_.FrameRateDen}
                                                    : AVRational{settings_.AverageRateNum, settings_.AverageRateDen};
    encoder_->thread_count = EncoderThreads(size_);
    if ((format->flags & AVFMT_GLOBALHEADER) != 0) encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", X264Preset, 0);
    av_dict_set(&options, "crf", X264Quality, 0);
    av_dict_set(&options, "rc-lookahead", EncoderLookahead(size_), 0);
    // No B-frames above full HD: x264 holds three more pictures for them,
    // a third of its memory at 4096 x 2560.
    if (IsLarge(size_)) av_dict_set(&options, "bf", "0", 0);
    status = avcodec_open2(encoder_, x264, &options);
    av_dict_free(&options);
    if (status < 0) return Failed(status);

    picture_->format = encoder_->pix_fmt;
    picture_->width = encoder_->width;
    picture_->height = encoder_->height;
    status = av_frame_get_buffer(picture_, 0);
    if (status < 0) return Failed(status);

    video_ = avformat_new_stream(context_, nullptr);
    if (video_ == nullptr) return Failed(AVERROR(ENOMEM));
    status = avcodec_parameters_from_context(video_->codecpar, encoder_);
    if (status < 0) return Failed(status);
    video_->time_base = encoder_->time_base;
    if (settings_.FrameRateNum > 0) video_->avg_frame_rate = encoder_->framerate;
    return {};
  }

  os::Status AddTimeTrack() {
    const bool mp4 = settings_.Container == "mp4";
    timeTrack_ = avformat_new_stream(context_, nullptr);
    if (timeTrack_ == nullptr) return Failed(AVERROR(ENOMEM));
    AVCodecParameters* codec = timeTrack_->codecpar;
    codec->codec_type = AVMEDIA_TYPE_SUBTITLE;
    codec->codec_id = mp4 ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
    if (mp4) {
      codec->extradata = static_cast<std::uint8_t*>(av_mallocz(sizeof MovTextDescription + AV_INPUT_BUFFER_PADDING_SIZE));
      if (codec->extradata == nullptr) return Failed(AVERROR(ENOMEM));
      std::memcpy(codec->extradata, MovTextDescription, sizeof MovTextDescription);
      codec->extradata_size = sizeof MovTextDescription;
    }
    timeTrack_->time_base = AVRational{1, 1000};
    av_dict_set(&timeTrack_->metadata, "title", "Recorder time", 0);
    return {};
  }

  // The chapters from the video's start on: one that ended before it is
  // left out, the one it falls in starts with it.
  bool AddChapters() {
    if (settings_.Chapters.empty()) return true;
    const auto count = settings_.Chapters.size();
    context_->chapters = static_cast<AVChapter**>(av_calloc(count, sizeof(AVChapter*)));
    if (context_->chapters == nullptr) return false;
    for (const VideoChapter& c : settings_.Chapters) {
      if (c.EndUs <= originUs_) continue;
      auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
      if (chapter == nullptr) return false;
      context_->chapters[context_->nb_chapters] = chapter;
      ++context_->nb_chapters;
      chapter->id = context_->nb_chapters;
      chapter->time_base = Microseconds;
      chapter->start = std::max<std::int64_t>(c.StartUs - originUs_, 0);
      chapter->end = c.EndUs - originUs_;
      av_dict_set(&chapter->metadata, "title", c.Title.c_str(), 0);
    }
    return true;
  }

  // The frame's start and end in a stream's ticks from the video's start:
  // each rounded on its own, so that one frame ends exactly where the next
  // begins. The video's from the clip's exact ticks, the time track's from
  // microseconds.
  std::pair<std::int64_t, std::int64_t> Ticks(const VideoFrame& frame, const AVStream* stream) const {
    if (stream == timeTrack_) {
      const AVRational base = stream->time_base;
      const std::int64_t start = frame.StartUs - originUs_;
      return {av_rescale_q(start, Microseconds, base), av_rescale_q(start + frame.DurationUs, Microseconds, base)};
    }
    return TicksIn(frame, stream->time_base);
  }

  std::pair<std::int64_t, std::int64_t> TicksIn(const VideoFrame& frame, AVRational base) const {
    const AVRational tick{settings_.TickNum, settings_.TickDen};
    const std::int64_t start = frame.Start - origin_;
    return {av_rescale_q(start, tick, base), av_rescale_q(start + frame.Duration, tick, base)};
  }

  os::Status Write(AVPacket* packet) {
    const int status = av_interleaved_write_frame(context_, packet);
    return status < 0 ? Failed(status) : os::Status{};
  }

  // Writes bytes as stream's packet for frame's time. The packet borrows
  // them; not reference-counted, so the muxer copies them before returning.
  os::Status WriteFor(const VideoFrame& frame, AVStream* stream, std::span<const std::uint8_t> bytes) {
    av_packet_unref(packet_);
    packet_->data = const_cast<std::uint8_t*>(bytes.data());
    packet_->size = static_cast<int>(bytes.size());
    packet_->stream_index = stream->index;
    packet_->flags |= AV_PKT_FLAG_KEY;
    const auto [start, end] = Ticks(frame, stream);
    packet_->pts = packet_->dts = start;
    packet_->duration = end - start;
    return Write(packet_);
  }

  os::Status CopyFrame(const VideoFrame& frame) { return WriteFor(frame, video_, frame.Jpeg); }

  os::Status WriteTimeText(const VideoFrame& frame) {
    text_.clear();
    if (timeTrack_->codecpar->codec_id == AV_CODEC_ID_MOV_TEXT) {
      // A mov_text sample: the text's length, big-endian, then the text.
      text_.push_back(static_cast<std::uint8_t>(frame.Stamp.size() >> 8));
      text_.push_back(static_cast<std::uint8_t>(frame.Stamp.size()));
    }
    text_.insert(text_.end(), frame.Stamp.begin(), frame.Stamp.end());
    return WriteFor(frame, timeTrack_, text_);
  }

  // The JPEG decoder, opened before the video starts: the first picture
  // that decodes gives the video's size.
  os::Status OpenDecoder() {
    const AVCodec* mjpeg = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    if (mjpeg == nullptr) return Failed("libavcodec has no JPEG decoder");
    decoder_ = avcodec_alloc_context3(mjpeg);
    decoded_ = av_frame_alloc();
    if (decoder_ == nullptr || decoded_ == nullptr) return Failed(AVERROR(ENOMEM));
    const int status = avcodec_open2(decoder_, mjpeg, nullptr);
    return status < 0 ? Failed(status) : os::Status{};
  }

  // Decodes a frame's JPEG data into decoded_.
  os::Status Decode(std::span<const std::uint8_t> jpeg) {
    // The decoder reads a little past the data's end.
    jpeg_.assign(jpeg.begin(), jpeg.end());
    jpeg_.resize(jpeg.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    av_packet_unref(packet_);
    packet_->data = jpeg_.data();
    packet_->size = static_cast<int>(jpeg.size());
    int status = avcodec_send_packet(decoder_, packet_);
    if (status >= 0) status = avcodec_receive_frame(decoder_, decoded_);
    packet_->data = nullptr;
    packet_->size = 0;
    if (status < 0) return os::Failure{"its picture does not decode: " + Failed(status).Text};
    return {};
  }

  // Scales the decoded picture into the video's (the first one's whole,
  // another size as large as fits, centred on black), draws the time into
  // it and encodes it.
  os::Status EncodeFrame(const VideoFrame& frame, PictureSize picture) {
    const Placement place =
        SameSize(picture, first_) ? Placement{0, 0, size_.Width, size_.Height} : FitInto(picture, size_);
    scaler_ = sws_getCachedContext(scaler_, picture.Width, picture.Height, static_cast<AVPixelFormat>(decoded_->format),
                                   place.Width, place.Height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (scaler_ == nullptr) return Failed("cannot convert the decoded pictures to yuv420p");
    // The encoder may still hold the last picture.
    int status = av_frame_make_writable(picture_);
    if (status < 0) return Failed(status);
    if (place.Width != size_.Width || place.Height != size_.Height) FillBlack();
    std::uint8_t* const into[] = {picture_->data[0] + place.Y * picture_->linesize[0] + place.X,
                                  picture_->data[1] + place.Y / 2 * picture_->linesize[1] + place.X / 2,
                                  picture_->data[2] + place.Y / 2 * picture_->linesize[2] + place.X / 2, nullptr};
    sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, picture.Height, into, picture_->linesize);
    av_frame_unref(decoded_);
    DrawTimeOverlay({picture_->data[0], picture_->linesize[0]}, {picture_->data[1], picture_->linesize[1]},
                    {picture_->data[2], picture_->linesize[2]}, picture_->width, picture_->height, frame.Stamp);
    const auto [start, end] = TicksIn(frame, encoder_->time_base);
    picture_->pts = start;
    durations_[start] = end - start;
    return Encode(picture_);
  }

  // Limited-range black over the whole picture, around a smaller one.
  void FillBlack() {
    for (int plane = 0; plane < 3; ++plane) {
      const int rows = plane == 0 ? picture_->height : (picture_->height + 1) / 2;
      std::memset(picture_->data[plane], plane == 0 ? 16 : 128,
                  static_cast<std::size_t>(picture_->linesize[plane]) * static_cast<std::size_t>(rows));
    }
  }

  // Sends a picture (none to drain) and writes the packets that come out.
  os::Status Encode(const AVFrame* picture) {
    int status = avcodec_send_frame(encoder_, picture);
    if (status < 0) return Failed(status);
    for (;;) {
      status = avcodec_receive_packet(encoder_, packet_);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return {};
      if (status < 0) return Failed(status);
      packet_->stream_index = video_->index;
      // The encoder tells no durations; without them mp4 cuts the last
      // frame off.
      if (const auto duration = durations_.find(packet_->pts); duration != durations_.end()) {
        packet_->duration = duration->second;
        durations_.erase(duration);
      }
      av_packet_rescale_ts(packet_, encoder_->time_base, video_->time_base);
      const os::Status written = Write(packet_);
      if (!written.Ok()) return written;
    }
  }

  // The library's words for status, after what it complained of last.
  static os::Failure Failed(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    std::string error = text;
    if (!lastComplaint.empty()) error = lastComplaint + " (" + error + ")";
    lastComplaint.clear();
    return {error};
  }

  static os::Failure Failed(std::string text) { return {std::move(text)}; }

  void Release() {
    av_packet_free(&packet_);
    av_frame_free(&decoded_);
    av_frame_free(&picture_);
    avcodec_free_context(&decoder_);
    avcodec_free_context(&encoder_);
    sws_freeContext(scaler_);
    scaler_ = nullptr;
    if (context_ != nullptr) {
      FreeFdContext(&context_->pb);
      avformat_free_context(context_);
      context_ = nullptr;
    }
  }

  FdStream output_;
  VideoSettings settings_;
  PictureSize first_;  // the first picture taken
  // Where the first frame taken starts in the clip, in its ticks and in
  // microseconds: the video's zero.
  std::int64_t origin_ = 0;
  std::int64_t originUs_ = 0;
  PictureSize size_;   // the video's
  AVFormatContext* context_ = nullptr;
  AVStream* video_ = nullptr;
  AVStream* timeTrack_ = nullptr;
  AVPacket* packet_ = nullptr;
  // H.264 only.
  AVCodecContext* decoder_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* picture_ = nullptr;
  SwsContext* scaler_ = nullptr;
  std::vector<std::uint8_t> text_;  // the time track's sample being written
  std::vector<std::uint8_t> jpeg_;
  std::map<std::int64_t, std::int64_t> durations_;  // by start, of the pictures in the encoder
};

}  // namespace

std::unique_ptr<VideoWriter> CreateLibavVideoWriter() { return std::make_unique<LibavVideoWriter>(); }

}  // namespace kesto::video

extern "C" __attribute__((visibility("default"))) kesto::video::VideoWriter* kesto_tag_create_video_writer() {
  return kesto::video::CreateLibavVideoWriter().release();
}
