// H.264 from JPEG frames: each decoded by libavcodec, scaled into the
// video's picture, the time drawn in (time_overlay.h) and encoded by
// libx264, whose packets go into the container.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <vector>

#include "os/result.h"
#include "video/container.h"
#include "video/libav_complaints.h"
#include "video/libav_handles.h"
#include "video/video_clock.h"
#include "video/video_size.h"
#include "video/video_writer.h"

namespace kesto::video {

class H264Encoder {
 public:
  // Opens the JPEG decoder, before the video starts: the first picture that
  // decodes gives the video's size. Fails in the library's words.
  os::Status OpenDecoder();

  // Decodes a frame's JPEG data, held until it is encoded or dropped: the
  // picture's size, or why it does not decode ("its picture does not
  // decode: ...").
  os::Result<PictureSize> Decode(std::span<const std::uint8_t> jpeg);
  // Lets go of the decoded picture unencoded.
  void DropDecoded();

  // Opens libx264 for the video's pictures of size picture, with the band
  // below them when the settings put the time there; globalHeader when the
  // container wants the encoder's headers apart. The encoder's complaints,
  // from its own threads too, go to complaints. Fails in the library's
  // words.
  os::Status OpenEncoder(PictureSize picture, const VideoSettings& settings, bool globalHeader, Complaints& complaints);
  // Only once open.
  const AVCodecContext& Encoder() const { return *encoder_; }
  // The band's lines below the pictures; 0 without one.
  int BandHeight() const { return band_; }

  // Scales the decoded picture into place in the video's picture (the
  // whole of it for the first picture's size), draws frame's time into it
  // or into the band and encodes it; the packets that come out go into
  // container.
  os::Status Encode(const VideoFrame& frame, const VideoClock& clock, Placement place, Container& container);
  // Writes the pictures the encoder still holds.
  os::Status Drain(Container& container);

 private:
  void FillBlack();
  // Sends a picture (none to drain) and writes the packets that come out.
  os::Status Send(const AVFrame* picture, Container& container);

  PacketPtr packet_;  // the JPEG data in, the encoded packets out
  CodecContextPtr decoder_;
  FramePtr decoded_;
  std::vector<std::uint8_t> jpeg_;  // the data being decoded, padded as the decoder wants
  CodecContextPtr encoder_;
  FramePtr picture_;  // the video's picture being encoded, the band included
  PictureSize area_;  // the picture's part of it, above the band
  TimePlace place_ = TimePlace::Below;
  int band_ = 0;
  ScalerPtr scaler_;
  std::map<std::int64_t, std::int64_t> durations_;  // by start, of the pictures in the encoder
};

}  // namespace kesto::video
