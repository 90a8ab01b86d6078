// The container being written through libavformat: its video stream
// (copied JPEG frames or encoded H.264), the time track, chapters and
// dates, the packets into it and its end.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <span>

#include "os/file.h"
#include "os/result.h"
#include "video/avio_file.h"
#include "video/libav_handles.h"
#include "video/time_track.h"
#include "video/video_clock.h"
#include "video/video_writer.h"

namespace kesto::video {

class Container {
 public:
  // A container of settings.Container writing into file, which must
  // outlive it; its streams come next, then Start. Fails with "no NAME
  // writer in libavformat", or in the library's words.
  static os::Result<Container> Open(const os::FileHandle& file, const VideoSettings& settings);

  // Whether an encoder must give its headers once, apart from the packets.
  bool WantsGlobalHeader() const { return (context_->oformat->flags & AVFMT_GLOBALHEADER) != 0; }

  // The video stream: JPEG frames of size copied as they are, or what
  // encoder encodes. One or the other, before Start.
  os::Status AddCopiedVideo(PictureSize size);
  os::Status AddEncodedVideo(const AVCodecContext& encoder);
  // The time track, when the settings ask for one; before Start.
  os::Status AddTimeTrackIfWanted();

  // Adds the chapters from the video's start, originUs in the clip, on, and
  // the dates, and writes the header.
  os::Status Start(std::int64_t originUs);

  // Writes frame's JPEG data as a packet of the copied video.
  os::Status WriteCopied(const VideoFrame& frame, const VideoClock& clock);
  // Writes an encoded packet, its times in from's ticks.
  os::Status WriteEncoded(AVPacket& packet, AVRational from);
  // Writes frame's stamp to the time track, when there is one.
  os::Status WriteTime(const VideoFrame& frame, const VideoClock& clock);

  // Ends the container and flushes everything to the file.
  os::Status Finish();

 private:
  Container(OutputContextPtr context, PacketPtr packet, VideoSettings settings)
      : context_(std::move(context)), packet_(std::move(packet)), settings_(std::move(settings)) {}

  // Writes bytes as stream's packet spanning span.
  os::Status WriteBytes(AVStream& stream, StreamSpan span, std::span<const std::uint8_t> bytes);
  os::Status Write(AVPacket& packet);
  bool AddChapters(std::int64_t originUs);

  OutputContextPtr context_;
  PacketPtr packet_;  // for copied frames and the time track
  VideoSettings settings_;
  AVStream* video_ = nullptr;  // the container's, as are the time track's
  TimeTrack timeTrack_;
};

}  // namespace kesto::video
