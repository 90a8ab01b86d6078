// The time track's stream and its samples.
#include "video/time_track.h"

#include <cerrno>
#include <cstring>

#include "video/libav_complaints.h"

namespace kesto::video {
namespace {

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

}  // namespace

os::Status TimeTrack::AddTo(AVFormatContext& context, std::string_view container) {
  const bool movText = container == "mp4";
  movText_ = movText;
  stream_ = avformat_new_stream(&context, nullptr);
  if (stream_ == nullptr) return LibavFailure(AVERROR(ENOMEM));
  AVCodecParameters* codec = stream_->codecpar;
  codec->codec_type = AVMEDIA_TYPE_SUBTITLE;
  codec->codec_id = movText ? AV_CODEC_ID_MOV_TEXT : AV_CODEC_ID_SUBRIP;
  if (movText) {
    // The stream's now: libavformat frees it with the stream.
    codec->extradata = static_cast<std::uint8_t*>(av_mallocz(sizeof MovTextDescription + AV_INPUT_BUFFER_PADDING_SIZE));
    if (codec->extradata == nullptr) return LibavFailure(AVERROR(ENOMEM));
    std::memcpy(codec->extradata, MovTextDescription, sizeof MovTextDescription);
    codec->extradata_size = sizeof MovTextDescription;
  }
  stream_->time_base = AVRational{1, 1000};
  av_dict_set(&stream_->metadata, "title", "Recorder time", 0);
  return {};
}

std::span<const std::uint8_t> TimeTrack::Sample(std::string_view stamp) {
  sample_.clear();
  if (movText_) {
    // A mov_text sample: the text's length, big-endian, then the text.
    sample_.push_back(static_cast<std::uint8_t>(stamp.size() >> 8));
    sample_.push_back(static_cast<std::uint8_t>(stamp.size()));
  }
  sample_.insert(sample_.end(), stamp.begin(), stamp.end());
  return sample_;
}

}  // namespace kesto::video
