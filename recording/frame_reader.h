// Frames by number, each read the way the player reads it and judged by its
// slot good, bad or unreadable, with the file and slot named in every
// complaint. The player's frame display, kesto-tag's commands and the jobs
// all read through it; jobs/frame_verdict.h adds the picture's part of the
// verdict, so they always agree on what a frame is.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "recording/all_frames.h"
#include "recording/frame_locator.h"
#include "recording/recording_set.h"
#include "recording/slot.h"
#include "recording/stamp_time.h"

namespace kesto::recording {

enum class FrameState {
  Good,        // valid header and JPEG data read in full (and, once drawn, its picture drew cleanly)
  Incomplete,  // its picture draws, but the decoder warned: data ending early, corrupt data skipped
  Bad,         // the slot holds no frame (wrong magic, impossible or zero length), or its picture cannot be drawn
  Unreadable,  // the frame lies in no file, or its header or data cannot be read
};

struct FrameHeaderRead {
  std::int32_t Frame = 0;
  // Good here means the header is valid and names some JPEG data; the data
  // is not read yet.
  FrameState State = FrameState::Unreadable;
  std::string Problem;  // why the frame is not good: a verdict, for reports
  std::optional<FrameLocation> Location;
  bool HeaderValid = false;       // the slot header passed the player's check
  SlotHeader Header;              // meaningful when the header is valid
  FrameStamp Stamp;               // meaningful when the header is valid
  std::optional<StampTime> When;  // valid header naming a real date-time
};

struct FrameRead : FrameHeaderRead {
  // The JPEG bytes of a good frame, in the frame buffer; valid until the
  // next read.
  std::span<const std::uint8_t> Jpeg;
};

// Reads the header block of a slot of file and judges it as ReadHeader
// judges a frame's: good when it names some JPEG data, else bad or
// unreadable with the reason. Frame stays 0; Location is where; Stamp is
// left empty when its texts are skipped.
FrameHeaderRead ReadSlotAsFrame(const FileHandle& file, FrameLocation where, FrameBuffer& buffer,
                                StampTexts texts = StampTexts::Made);

// Reads frames of an open set through one frame buffer. It borrows both;
// they must outlive it.
class FrameReader {
 public:
  FrameReader(const RecordingSet& set, FrameBuffer& buffer) : set_(&set), buffer_(&buffer) {}
  // Frames numbered by all instead of the set's index; all is borrowed too.
  FrameReader(const RecordingSet& set, const AllFrames& all, FrameBuffer& buffer)
      : set_(&set), all_(&all), buffer_(&buffer) {}

  // Reads the header block of a frame only. A frame the index places in no
  // file is unreadable; the set's frame total is not consulted, as the
  // player does not.
  FrameHeaderRead ReadHeader(std::int32_t frame);
  // Reads the header block and the JPEG data of a frame.
  FrameRead ReadFrame(std::int32_t frame);
  // Reads the JPEG data of a frame whose header is valid, a zero-length one
  // too, into the frame buffer; valid until the next read.
  os::Result<std::span<const std::uint8_t>> ReadJpeg(const FrameHeaderRead& frame);
  // The same, written as the whole temporary picture.
  ExtractStatus ExtractPicture(const FrameHeaderRead& frame, os::RewrittenFile& tempPicture);

  // Asks the system ahead for the header blocks of frames first .. end - 1,
  // so that a card's latency is waited for on many reads together (see
  // os::FileHandle::AdviseWillRead).
  void AdviseHeaders(std::int32_t first, std::int32_t end) const;
  // The same for the JPEG data a valid header names, read later.
  void AdviseJpeg(const FrameHeaderRead& frame) const;

  // Header reads done so far, JPEG reads not counted.
  std::int64_t HeaderReads() const { return headerReads_; }

  // "…/record_1.tag: slot 3" for a located frame, else "PATH: frame N".
  std::string Where(const FrameHeaderRead& frame) const;

 private:
  const FileHandle& DataFile(int i) const { return all_ ? all_->DataFile(i) : set_->DataFile(i); }

  const RecordingSet* set_;
  const AllFrames* all_ = nullptr;  // the numbering of every frame, when frames are numbered so
  FrameBuffer* buffer_;
  std::int64_t headerReads_ = 0;
};

// A recording opened on its own for reading frame after frame, as
// kesto-tag's commands and the jobs read it: the set, a frame buffer and
// the reader over both.
class ReadableRecording {
 public:
  ReadableRecording();
  ReadableRecording(const ReadableRecording&) = delete;
  ReadableRecording& operator=(const ReadableRecording&) = delete;

  // Opens the recording that path belongs to.
  OpenResult Open(const std::string& path);
  // Opens it with its frames numbered by all instead (see jobs/all_frames_job.h,
  // which makes the numbering), or as Open with all null; Result() still
  // says how the set itself opened.
  void OpenAllFrames(const std::string& path, std::shared_ptr<const AllFrames> all);
  // Opens the recording other has open, in the same numbering.
  OpenResult OpenLike(const ReadableRecording& other);

  OpenResult Result() const { return result_; }
  const std::string& Path() const { return set_.Path(); }
  std::int32_t TotalFrames() const { return all_ ? all_->TotalFrames() : set_.TotalFrames(); }
  // The numbering of every frame when the recording is open so, else null.
  const AllFrames* All() const { return all_.get(); }
  const RecordingSet& Set() const { return set_; }
  FrameReader& Reader() { return reader_; }

 private:
  RecordingSet set_;
  std::unique_ptr<FrameBuffer> buffer_;
  FrameReader reader_;
  std::shared_ptr<const AllFrames> all_;
  OpenResult result_ = OpenUnknown;
};

// "indexed", "single-file" or "unknown".
const char* OpenResultName(OpenResult result);

}  // namespace kesto::recording
