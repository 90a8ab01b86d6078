// The container's streams, chapters, dates and packets over libavformat.
#include "video/container.h"

#include <algorithm>
#include <cerrno>

#include "video/libav_complaints.h"

namespace kesto::video {

namespace {

// A player shows a track marked default when it opens the file; matroska
// marks none on its own, so a player may start with no picture or no time.
void MarkShown(AVStream& stream) { stream.disposition |= AV_DISPOSITION_DEFAULT; }

}  // namespace

os::Result<Container> Container::Open(const os::FileHandle& file, const VideoSettings& settings) {
  const AVOutputFormat* format = av_guess_format(settings.Container.c_str(), nullptr, nullptr);
  if (format == nullptr) return os::Failure{"no " + settings.Container + " writer in libavformat"};
  PacketPtr packet(av_packet_alloc());
  if (packet == nullptr) return LibavFailure(AVERROR(ENOMEM));
  auto context = OpenOutput(*format, file);
  if (!context.Ok()) return os::Failure{context.Error()};
  return Container(std::move(*context), std::move(packet), settings);
}

os::Status Container::AddCopiedVideo(PictureSize size) {
  video_ = avformat_new_stream(context_.get(), nullptr);
  if (video_ == nullptr) return LibavFailure(AVERROR(ENOMEM));
  AVCodecParameters* codec = video_->codecpar;
  codec->codec_type = AVMEDIA_TYPE_VIDEO;
  codec->codec_id = AV_CODEC_ID_MJPEG;
  codec->width = size.Width;
  codec->height = size.Height;
  codec->color_range = AVCOL_RANGE_JPEG;
  MarkShown(*video_);
  video_->time_base = AVRational{settings_.TickNum, settings_.TickDen};
  if (settings_.FrameRateNum > 0) {
    video_->avg_frame_rate = video_->r_frame_rate = AVRational{settings_.FrameRateNum, settings_.FrameRateDen};
  }
  return {};
}

os::Status Container::AddEncodedVideo(const AVCodecContext& encoder) {
  video_ = avformat_new_stream(context_.get(), nullptr);
  if (video_ == nullptr) return LibavFailure(AVERROR(ENOMEM));
  if (const os::Status made = LibavStatus(avcodec_parameters_from_context(video_->codecpar, &encoder)); !made.Ok()) {
    return made;
  }
  MarkShown(*video_);
  video_->time_base = encoder.time_base;
  if (settings_.FrameRateNum > 0) video_->avg_frame_rate = encoder.framerate;
  return {};
}

os::Status Container::AddTimeTrackIfWanted() {
  if (!settings_.TimeTrack) return {};
  const os::Status added = timeTrack_.AddTo(*context_, settings_.Container);
  if (added.Ok()) MarkShown(*timeTrack_.Stream());
  return added;
}

// The chapters from the video's start on: one that ended before it is left
// out, the one it falls in starts with it. Each is the container's as soon
// as it is made; false when memory runs out.
bool Container::AddChapters(std::int64_t originUs) {
  if (settings_.Chapters.empty()) return true;
  const auto count = settings_.Chapters.size();
  // Room for every chapter, though some may be skipped; nb_chapters counts only those kept.
  context_->chapters = static_cast<AVChapter**>(av_calloc(count, sizeof(AVChapter*)));
  if (context_->chapters == nullptr) return false;
  for (const VideoChapter& c : settings_.Chapters) {
    // With originUs at 5 s, a chapter from 0 to 5 s is dropped, and one from 3 to 8 s becomes 0 to
    // 3 s.
    if (c.EndUs <= originUs) continue;
    auto* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
    if (chapter == nullptr) return false;
    context_->chapters[context_->nb_chapters] = chapter;
    ++context_->nb_chapters;
    // Taken after the increment, so ids run from 1 without holes even when earlier chapters were
    // skipped.
    chapter->id = context_->nb_chapters;
    chapter->time_base = VideoClock::Microseconds;
    chapter->start = std::max<std::int64_t>(c.StartUs - originUs, 0);
    chapter->end = c.EndUs - originUs;
    av_dict_set(&chapter->metadata, "title", c.Title.c_str(), 0);
  }
  return true;
}

// Chapters, dates and streams must all be in place before the header is written, as the muxer
// reads them then.
os::Status Container::Start(std::int64_t originUs) {
  if (!AddChapters(originUs)) return LibavFailure(AVERROR(ENOMEM));
  if (!settings_.CreationTime.empty()) {
    av_dict_set(&context_->metadata, "creation_time", settings_.CreationTime.c_str(), 0);
  }
  if (!settings_.DateText.empty() && settings_.Container == "avi") {
    av_dict_set(&context_->metadata, "date", settings_.DateText.c_str(), 0);
  }
  LibavOptions options;
  // The index in front, where a player streaming the file looks first.
  if (settings_.H264 && settings_.Container == "mp4") options.Set("movflags", "+faststart");
  return LibavStatus(avformat_write_header(context_.get(), options.Get()));
}

// libavformat may hold packets back to interleave the streams by decoding time. It takes over the
// packet's reference and leaves the packet blank, so callers can fill the same one again.
os::Status Container::Write(AVPacket& packet) {
  return LibavStatus(av_interleaved_write_frame(context_.get(), &packet));
}

// The packet borrows bytes; not reference-counted, so the muxer copies them
// before returning.
os::Status Container::WriteBytes(AVStream& stream, StreamSpan span, std::span<const std::uint8_t> bytes) {
  // Resets every field, so no flag or time of the packet before carries over.
  av_packet_unref(packet_.get());
  packet_->data = const_cast<std::uint8_t*>(bytes.data());
  packet_->size = static_cast<int>(bytes.size());
  packet_->stream_index = stream.index;
  // Each JPEG picture or time sample stands on its own, so a player may start at any of them.
  packet_->flags |= AV_PKT_FLAG_KEY;
  // Nothing is reordered here, so the decoding time equals the showing time.
  packet_->pts = packet_->dts = span.Start;
  packet_->duration = span.End - span.Start;
  return Write(*packet_);
}

os::Status Container::WriteCopied(const VideoFrame& frame, const VideoClock& clock) {
  return WriteBytes(*video_, clock.Ticks(frame, video_->time_base), frame.Jpeg);
}

os::Status Container::WriteEncoded(AVPacket& packet, AVRational from) {
  packet.stream_index = video_->index;
  // Converts pts, dts and duration together: 40 ticks of 1/1000 s become 3600 ticks of 1/90000 s.
  // The packet is changed in place.
  av_packet_rescale_ts(&packet, from, video_->time_base);
  return Write(packet);
}

os::Status Container::WriteTime(const VideoFrame& frame, const VideoClock& clock) {
  AVStream* track = timeTrack_.Stream();
  if (track == nullptr) return {};
  const std::string_view text = frame.Cue.empty() ? frame.Stamp : frame.Cue;
  return WriteBytes(*track, clock.TicksFromMicroseconds(frame, track->time_base), timeTrack_.Sample(text));
}

os::Status Container::Finish() {
  // Also writes out the packets still held for interleaving, and needs a header that was written
  // successfully.
  const int status = av_write_trailer(context_.get());
  if (status < 0) return LibavFailure(status);
  avio_flush(context_->pb);
  // avio_flush returns nothing; a failed write, such as on a full disk, shows only in the
  // context's error field, and without this check the export would pass as complete.
  if (context_->pb->error < 0) return LibavFailure(context_->pb->error);
  return {};
}

}  // namespace kesto::video
