// Writes JPEG frames into a container: as MJPEG video packets copied as
// they are, never decoded or encoded again, or, for H.264, decoded, the
// time drawn in (time_overlay.h: by default in a band below the picture)
// and encoded with libx264. Beside the video it may write a subtitle track
// with each frame's date and time, and chapters. The libav libraries behind it are large (loading them takes
// longer than verifying a whole recording), so they sit in a module of
// their own, loaded only for export.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file.h"
#include "os/result.h"
#include "video/time_place.h"
#include "video/video_size.h"

namespace kesto::video {

struct VideoChapter {
  std::int64_t StartUs = 0;
  std::int64_t EndUs = 0;
  std::string Title;
};

struct VideoSettings {
  std::string Container;  // libavformat's name: "matroska", "avi" or "mp4"
  // The pictures' size comes from the first frame taken (video_size.h).
  // The video track's tick, TickNum / TickDen seconds: every frame starts
  // on a whole number of them.
  int TickNum = 1;
  int TickDen = 1000;
  // A constant rate, frames per second, when the clip has one; 0 when its
  // frames follow the stamps.
  int FrameRateNum = 0;
  int FrameRateDen = 1;
  // Frames per second over the whole clip: what the H.264 encoder's rate
  // control plans with when the frames follow the stamps.
  int AverageRateNum = 1;
  int AverageRateDen = 1;
  bool H264 = false;
  TimePlace Time = TimePlace::Below;  // where H.264 draws the time
  bool TimeTrack = false;  // SubRip in matroska, mov_text in mp4
  std::vector<VideoChapter> Chapters;
  // The recording's start in UTC, "YYYY-MM-DDTHH:MM:SS.000000Z", or empty.
  std::string CreationTime;
  // The recording's start as the recorder's clock read it,
  // "YYYY-MM-DD HH:MM:SS", for containers that keep a plain date text
  // instead (AVI's ICRD).
  std::string DateText;
};

struct VideoFrame {
  std::span<const std::uint8_t> Jpeg;
  PictureSize Size;  // from its JPEG header: what a copied frame shows
  // In the settings' ticks, from the clip's start; the video starts at the
  // first frame taken, so frames left out before it leave no empty start.
  std::int64_t Start = 0;
  std::int64_t Duration = 0;
  std::int64_t StartUs = 0;  // the same in microseconds, for the time track
  std::int64_t DurationUs = 0;
  std::string_view Stamp;  // "2024/12/31 23:40:05": drawn into H.264
  std::int32_t Number = 0;  // the recording's frame number, drawn beside the time in the band
  std::string_view Cue;     // the time track's text; the stamp when empty
};

struct FrameOutcome {
  bool Written = true;
  std::string WhyNot;
  bool Scaled = false;  // re-encoded from a picture of another size than the first
};

class VideoWriter {
 public:
  virtual ~VideoWriter() = default;

  // Each fails in the library's words.

  // Takes file, empty and open for writing and reading back (mp4 reads its
  // data back to move its index to the front), for the container; it
  // starts with the first frame taken, whose size is the video's. The
  // writer never closes file, which must stay open until Finish.
  virtual os::Status Begin(const os::FileHandle& file, const VideoSettings& settings) = 0;
  // Adds the next frame; frames come in time order. A frame that cannot go
  // in is left out, and the outcome says why: its picture does not decode
  // (H.264), is of another size than the video's (copied frames keep
  // theirs), or, as the first, cannot start it (video_size.h). H.264
  // scales a picture of another size into the video's. A failure means the
  // video cannot go on.
  virtual os::Result<FrameOutcome> AddFrame(const VideoFrame& frame) = 0;
  // The video's picture size, the band below it left out; none (0 x 0)
  // before the first frame taken.
  virtual PictureSize Size() const = 0;
  // The lines of the band below the pictures that holds the time: the
  // video is that much taller than Size. 0 when there is none.
  virtual int BandHeight() const = 0;
  // Ends the container and flushes everything to fd.
  virtual os::Status Finish() = 0;
};

// The libav writer, in the module built from libav_writer.cpp and its
// parts.
std::unique_ptr<VideoWriter> CreateLibavVideoWriter();

// The module's one entry point, looked up by name.
#define KESTO_TAG_VIDEO_ENTRY "kesto_tag_create_video_writer"
using CreateVideoWriterEntry = VideoWriter* (*)();

// Where the module is looked for: beside the running program's real path,
// else in ../lib/kesto-player/ from it; fails when that path cannot be read
// in full.
os::Result<std::string> VideoModulePath();

// Loads the module, or says why it cannot (dlerror names the module's path).
os::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter();

}  // namespace kesto::video
