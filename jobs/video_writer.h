// Writes JPEG frames as MJPEG video packets into a container, copied as they
// are, never decoded or encoded again. The libav libraries behind it are
// large (loading them takes longer than verifying a whole recording), so
// they sit in a module of their own, loaded only for export.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/result.h"

namespace kesto::jobs {

struct VideoSettings {
  std::string Container;  // libavformat's name: "matroska", "avi" or "mp4"
  int Width = 0;
  int Height = 0;
  // Frames per second as FrameRateNum / FrameRateDen.
  int FrameRateNum = 1;
  int FrameRateDen = 1;
  // The recording's start, "YYYY-MM-DDTHH:MM:SS.000000Z", or empty.
  std::string CreationTime;
  // The same moment as "YYYY-MM-DD HH:MM:SS", for containers that keep a
  // plain date text instead (AVI's ICRD).
  std::string DateText;
};

class VideoWriter {
 public:
  virtual ~VideoWriter() = default;

  // Each fails in the library's words.

  // Starts the container in fd, an empty seekable file open for writing.
  // The writer never closes fd.
  virtual platform::Status Begin(int fd, const VideoSettings& settings) = 0;
  // Adds the next frame, one frame period after the one before.
  virtual platform::Status AddFrame(std::span<const std::uint8_t> jpeg) = 0;
  // Ends the container and flushes everything to fd.
  virtual platform::Status Finish() = 0;
};

// The libav writer, in the module built from video_writer_libav.cpp.
std::unique_ptr<VideoWriter> CreateLibavVideoWriter();

// The module's one entry point, looked up by name.
#define KESTO_TAG_VIDEO_ENTRY "kesto_tag_create_video_writer"
using CreateVideoWriterEntry = VideoWriter* (*)();

// Where the module is looked for: beside the running program's real path,
// else in ../lib/kesto-player/ from it; fails when that path cannot be read
// in full.
platform::Result<std::string> VideoModulePath();

// Loads the module, or says why it cannot (dlerror names the module's path).
platform::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter();

}  // namespace kesto::jobs
