// Owning pointers for the libav objects the video writer holds, each freed
// by the library's own call, and the options handed to an open call: no
// path through the writer frees anything by hand.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace kesto::video {

struct CodecContextFree {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
// Memory from av_malloc, such as an I/O buffer not yet handed over.
struct LibavMemoryFree {
  void operator()(void* memory) const { av_free(memory); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// Options for one open call (a muxer's header, an encoder); what the call
// leaves unused is freed with them.
class LibavOptions {
 public:
  LibavOptions() = default;
  ~LibavOptions() { av_dict_free(&options_); }
  LibavOptions(const LibavOptions&) = delete;
  LibavOptions& operator=(const LibavOptions&) = delete;

  void Set(const char* key, const char* value) { av_dict_set(&options_, key, value, 0); }
  // For the open call, which takes out what it uses.
  AVDictionary** Get() { return &options_; }

 private:
  AVDictionary* options_ = nullptr;
};

}  // namespace kesto::video
