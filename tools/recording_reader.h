// The recording as kesto-tag's commands see it: frames by number, each read
// the way the player reads it and judged good, bad or unreadable, with the
// file and slot named in every complaint.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "tools/stamp_time.h"

namespace kesto::tag {

enum class FrameState {
  Good,        // valid header and JPEG data read in full
  Bad,         // the slot holds no frame: wrong magic, impossible or zero length
  Unreadable,  // the frame lies in no file, or its header or data cannot be read
};

struct FrameHeaderRead {
  std::int32_t Frame = 0;
  // Good here means the header is valid; the JPEG data is not read yet.
  FrameState State = FrameState::Unreadable;
  std::string Problem;  // why the frame is not good
  std::optional<recording::FrameLocation> Location;
  bool HeaderValid = false;      // the slot header passed the player's check
  recording::SlotHeader Header;  // meaningful when the header is valid
  recording::FrameStamp Stamp;   // meaningful when the header is valid
  std::optional<StampTime> When;  // valid header naming a real date-time
};

struct FrameRead : FrameHeaderRead {
  // The JPEG bytes of a good frame; valid until the next read.
  std::span<const std::uint8_t> Jpeg;
};

class RecordingReader {
 public:
  RecordingReader();

  // Opens the recording that path belongs to.
  recording::OpenResult Open(const std::string& path);

  const std::string& Path() const { return path_; }
  std::int32_t TotalFrames() const { return set_.TotalFrames(); }
  // Header reads done so far, JPEG reads not counted.
  std::int64_t HeaderReads() const { return headerReads_; }

  // Reads the header block of a frame only.
  FrameHeaderRead ReadHeader(std::int32_t frame);
  // Reads the header block and the JPEG data of a frame.
  FrameRead ReadFrame(std::int32_t frame);

  // "…/record_1.tag: slot 3" for a located frame, else "PATH: frame N".
  std::string Where(const FrameHeaderRead& frame) const;

 private:
  std::string DataFilePath(int file) const;

  std::string path_;
  recording::OpenResult result_ = recording::OpenUnknown;
  recording::RecordingSet set_;
  std::unique_ptr<recording::FrameBuffer> buffer_;
  std::int64_t headerReads_ = 0;
};

// "indexed", "single-file" or "unknown".
const char* OpenResultName(recording::OpenResult result);

// A decimal whole number filling the whole text.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text);

}  // namespace kesto::tag
