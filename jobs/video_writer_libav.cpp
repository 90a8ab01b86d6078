// The MJPEG video writer over libavformat, built as the module that
// kesto-tag loads for export.
extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

#include "jobs/video_writer.h"

namespace kesto::jobs {
namespace {

// libavformat 61 made the write callback's buffer const.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using AvioBytes = const std::uint8_t*;
#else
using AvioBytes = std::uint8_t*;
#endif

// 65536 bytes, gathered by avio before it calls WriteToFd.
constexpr int AvioBufferBytes = 1 << 16;

// Gives avio all of size or a negative AVERROR. A write may take only part: of 65536 bytes, 40000
// may go first, then 25536 from offset 40000.
int WriteToFd(void* opaque, AvioBytes bytes, int size) {
  const int fd = *static_cast<int*>(opaque);
  int done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return AVERROR(errno);
    // Zero bytes taken would keep the loop going forever, so it counts as a full disk.
    if (n == 0) return AVERROR(ENOSPC);
    done += static_cast<int>(n);
  }
  return size;
}

// Lets a muxer go back to fill in sizes and indexes. AVSEEK_SIZE asks for the file's size and must
// leave the position alone.
std::int64_t SeekFd(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is libavformat's own flag, which lseek would reject as part of whence.
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

// The library's last complaint, kept for the error text instead of going
// to the terminal on its own.
std::string lastComplaint;

// Levels grow as messages matter less, so anything above AV_LOG_ERROR is dropped. A later error
// replaces an earlier one until Failed uses it up.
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

// Begin must succeed before AddFrame or Finish, which use context_ and packet_ unchecked. What
// Begin allocated before failing stays in the members for Release.
class LibavVideoWriter final : public VideoWriter {
 public:
  ~LibavVideoWriter() override { Release(); }

  platform::Status Begin(int fd, const VideoSettings& settings) override {
    // The log callback is one for the whole process, not for this writer.
    av_log_set_callback(KeepComplaint);
    fd_ = fd;
    const AVOutputFormat* format = av_guess_format(settings.Container.c_str(), nullptr, nullptr);
    if (format == nullptr) return Failed("no " + settings.Container + " writer in libavformat");
    int status = avformat_alloc_output_context2(&context_, format, nullptr, nullptr);
    if (status < 0) return Failed(status);

    auto* buffer = static_cast<unsigned char*>(av_malloc(AvioBufferBytes));
    if (buffer == nullptr) return Failed(AVERROR(ENOMEM));
    // The callbacks get the address of fd_, so this object must not move while the context lives.
    context_->pb = avio_alloc_context(buffer, AvioBufferBytes, 1, &fd_, nullptr, WriteToFd, SeekFd);
    if (context_->pb == nullptr) {
      // The buffer belongs to the avio context only once that exists.
      av_free(buffer);
      return Failed(AVERROR(ENOMEM));
    }
    // Marks pb as the caller's, so libavformat does not close it.
    context_->flags |= AVFMT_FLAG_CUSTOM_IO;

    stream_ = avformat_new_stream(context_, nullptr);
    if (stream_ == nullptr) return Failed(AVERROR(ENOMEM));
    AVCodecParameters* codec = stream_->codecpar;
    codec->codec_type = AVMEDIA_TYPE_VIDEO;
    codec->codec_id = AV_CODEC_ID_MJPEG;
    codec->width = settings.Width;
    codec->height = settings.Height;
    codec->color_range = AVCOL_RANGE_JPEG;
    frameRate_ = AVRational{settings.FrameRateNum, settings.FrameRateDen};
    framePeriod_ = av_inv_q(frameRate_);
    // Only a wish: avformat_write_header may choose another time base, which is why AddFrame
    // rescales.
    stream_->time_base = framePeriod_;
    stream_->avg_frame_rate = frameRate_;
    stream_->r_frame_rate = frameRate_;
    if (!settings.CreationTime.empty()) {
      av_dict_set(&context_->metadata, "creation_time", settings.CreationTime.c_str(), 0);
    }
    if (!settings.DateText.empty() && settings.Container == "avi") {
      av_dict_set(&context_->metadata, "date", settings.DateText.c_str(), 0);
    }

    status = avformat_write_header(context_, nullptr);
    if (status < 0) return Failed(status);
    packet_ = av_packet_alloc();
    if (packet_ == nullptr) return Failed(AVERROR(ENOMEM));
    return {};
  }

  platform::Status AddFrame(std::span<const std::uint8_t> jpeg) override {
    av_packet_unref(packet_);
    // The packet borrows the caller's bytes: av_write_frame passes them
    // straight to the muxer, which copies them out before returning.
    packet_->data = const_cast<std::uint8_t*>(jpeg.data());
    packet_->size = static_cast<int>(jpeg.size());
    packet_->stream_index = stream_->index;
    // Each JPEG decodes without its neighbours, so each is a key frame.
    packet_->flags |= AV_PKT_FLAG_KEY;
    packet_->pts = av_rescale_q(frames_, framePeriod_, stream_->time_base);
    packet_->dts = packet_->pts;
    // The distance to the next frame's rounded time, so durations add up without drift: at
    // 30000/1001 frames per second in milliseconds, times 0, 33, 67, 100 give 33, 34, 33.
    packet_->duration = av_rescale_q(frames_ + 1, framePeriod_, stream_->time_base) - packet_->pts;
    const int status = av_write_frame(context_, packet_);
    // The borrowed pointer must not outlive the call, whether or not the write worked.
    packet_->data = nullptr;
    packet_->size = 0;
    if (status < 0) return Failed(status);
    ++frames_;
    return {};
  }

  platform::Status Finish() override {
    int status = av_write_trailer(context_);
    if (status < 0) return Failed(status);
    // Pushes out what avio still buffers; a failed write shows up in pb->error, not as a return
    // value.
    avio_flush(context_->pb);
    if (context_->pb->error < 0) return Failed(context_->pb->error);
    return {};
  }

 private:
  // The library's words for status, after what it complained of last.
  static platform::Failure Failed(int status) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(status, text, sizeof text);
    std::string error = text;
    // The complaint leads and the status text follows in brackets; clearing it keeps it out of the
    // next failure.
    if (!lastComplaint.empty()) error = lastComplaint + " (" + error + ")";
    lastComplaint.clear();
    return {error};
  }

  static platform::Failure Failed(std::string text) { return {std::move(text)}; }

  // Copes with a Begin that stopped halfway. The buffer is freed through pb, since avio may have
  // replaced the one first given, and pb goes separately because avformat_free_context leaves it.
  void Release() {
    av_packet_free(&packet_);
    if (context_ != nullptr) {
      if (context_->pb != nullptr) {
        av_freep(&context_->pb->buffer);
        avio_context_free(&context_->pb);
      }
      avformat_free_context(context_);
      context_ = nullptr;
    }
  }

  int fd_ = -1;
  AVFormatContext* context_ = nullptr;
  AVStream* stream_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVRational frameRate_{1, 1};
  AVRational framePeriod_{1, 1};
  // Frames written so far, which is also the next frame's time in frame periods.
  std::int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<VideoWriter> CreateLibavVideoWriter() { return std::make_unique<LibavVideoWriter>(); }

}  // namespace kesto::jobs

// C linkage and default visibility let dlsym find the name, which must match
// KESTO_TAG_VIDEO_ENTRY. The caller owns the returned writer.
extern "C" __attribute__((visibility("default"))) kesto::jobs::VideoWriter* kesto_tag_create_video_writer() {
  return kesto::jobs::CreateLibavVideoWriter().release();
}
