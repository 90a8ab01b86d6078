// The time track: a subtitle beside the video showing each frame's date
// and time as the recorder stamped it, SubRip in matroska and mov_text in
// mp4, so that a player can show the time over a copied picture too.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "os/result.h"

namespace kesto::video {

class TimeTrack {
 public:
  // Adds the track's stream to context, a container of libavformat's
  // name container: mov_text in "mp4", else SubRip. Fails in the library's
  // words.
  os::Status AddTo(AVFormatContext& context, std::string_view container);

  // Null before AddTo.
  AVStream* Stream() const { return stream_; }

  // The sample that shows stamp, good until the next call.
  std::span<const std::uint8_t> Sample(std::string_view stamp);

 private:
  AVStream* stream_ = nullptr;  // the container's
  bool movText_ = false;
  std::vector<std::uint8_t> sample_;
};

}  // namespace kesto::video
