/*
 * Finds the slot of a numbered frame, reads its header and JPEG data, and records a verdict with
 * the reason. Frames are located through AllFrames when the reader has one, otherwise through the
 * set's index. ReadSlotAsFrame judges the header, and ReadFrame goes on to the JPEG data only when
 * that verdict is good. Header and JPEG reads share one borrowed buffer. ReadableRecording owns
 * what its reader borrows and makes a new reader at each opening.
 */
#include "recording/frame_reader.h"

#include <cstdio>

namespace kesto::recording {

const char* OpenResultName(OpenResult result) {
  switch (result) {
    case OpenIndexed: return "indexed";
    case OpenSingleFile: return "single-file";
    case OpenUnknown: break;
  }
  return "unknown";
}

std::string FrameReader::Where(const FrameHeaderRead& frame) const {
  if (!frame.Location) return set_->Path() + ": frame " + std::to_string(frame.Frame);
  const int file = frame.Location->File;
  return (all_ ? all_->DataFilePath(file) : set_->DataFilePath(file)) + ": slot " + std::to_string(frame.Location->Slot);
}

FrameHeaderRead ReadSlotAsFrame(const FileHandle& file, FrameLocation where, FrameBuffer& buffer,
                                StampTexts texts) {
  FrameHeaderRead read;
  read.Location = where;
  const SlotRead slot = ReadSlotHeader(file, where.Slot, buffer, texts);
  read.Header = slot.Header;
  switch (slot.Status) {
    case SlotStatus::ReadError:
      // State keeps its initial Unreadable here.
      read.Problem = "cannot read the slot header";
      return read;
    case SlotStatus::Bad: {
      read.State = FrameState::Bad;
      char text[80];
      // The magic is tested first; a bad slot with the right magic is reported by its length.
      if (slot.Header.Magic != SlotMagic) {
        std::snprintf(text, sizeof text, "not a frame slot (magic 0x%04X)", static_cast<unsigned>(slot.Header.Magic));
      } else {
        std::snprintf(text, sizeof text, "JPEG length %u is too long for a frame",
                      static_cast<unsigned>(slot.Header.JpegLength));
      }
      read.Problem = text;
      return read;
    }
    case SlotStatus::Valid: break;
  }
  // Set before the length check, so a slot of zero length ends up Bad yet with a valid header, and
  // ReadJpeg and ExtractPicture still accept it.
  read.HeaderValid = true;
  read.Stamp = slot.Stamp;
  read.When = CalendarTime(slot.Header);
  if (slot.Header.JpegLength == 0) {
    // The player shows such a slot as bad: the empty picture it writes
    // cannot be loaded.
    read.State = FrameState::Bad;
    read.Problem = "holds no JPEG data";
    return read;
  }
  read.State = FrameState::Good;
  return read;
}

FrameHeaderRead FrameReader::ReadHeader(std::int32_t frame) {
  const auto location = all_ ? all_->Locate(frame) : LocateFrame(set_->Index(), frame);
  if (!location) {
    FrameHeaderRead read;
    read.Frame = frame;
    read.Problem = "frame " + std::to_string(frame) + " lies in no data file";
    return read;
  }
  // Counts attempts: a read that fails is included, a frame with no location is not.
  ++headerReads_;
  FrameHeaderRead read = ReadSlotAsFrame(DataFile(location->File), *location, *buffer_);
  // ReadSlotAsFrame knows only the slot, so the frame number is filled in here.
  read.Frame = frame;
  return read;
}

FrameRead FrameReader::ReadFrame(std::int32_t frame) {
  FrameRead read;
  // Assigns just the header part; Jpeg stays empty unless the data is read in full below.
  static_cast<FrameHeaderRead&>(read) = ReadHeader(frame);
  if (read.State != FrameState::Good) return read;
  const auto jpeg = ReadJpeg(read);
  if (!jpeg.Ok()) {
    // Only the verdict and its reason change: the header, stamp and location stay filled in.
    read.State = FrameState::Unreadable;
    read.Problem = jpeg.Error();
    return read;
  }
  read.Jpeg = *jpeg;
  return read;
}

void FrameReader::AdviseHeaders(std::int32_t first, std::int32_t end) const {
  for (std::int32_t frame = first; frame < end; ++frame) {
    const auto location = all_ ? all_->Locate(frame) : LocateFrame(set_->Index(), frame);
    // Frames without a location are skipped, and the rest of the range is still asked for.
    if (location) DataFile(location->File).AdviseWillRead(SlotOffset(location->Slot), SlotHeaderBlockBytes);
  }
}

void FrameReader::AdviseJpeg(const FrameHeaderRead& frame) const {
  if (!frame.HeaderValid || !frame.Location) return;
  // A length past the frame buffer is never read: nothing is asked for it.
  if (frame.Header.JpegLength >= FrameBufferBytes) return;
  // The JPEG data starts right after the slot's header block.
  DataFile(frame.Location->File)
      .AdviseWillRead(SlotOffset(frame.Location->Slot) + SlotHeaderBlockBytes, frame.Header.JpegLength);
}

os::Result<std::span<const std::uint8_t>> FrameReader::ReadJpeg(const FrameHeaderRead& frame) {
  // This check also covers the location: ReadSlotAsFrame sets Location before it can mark a header
  // valid.
  if (!frame.HeaderValid) return os::Failure{"its slot header is not valid"};
  return ReadSlotJpeg(DataFile(frame.Location->File), frame.Location->Slot, frame.Header, *buffer_);
}

ExtractStatus FrameReader::ExtractPicture(const FrameHeaderRead& frame, os::RewrittenFile& tempPicture) {
  if (!frame.HeaderValid) return ExtractStatus::ReadError;
  return recording::ExtractPicture(DataFile(frame.Location->File), frame.Location->Slot, frame.Header,
                                   tempPicture, *buffer_);
}

// The reader keeps pointers to set_ and the buffer, so both are declared before it, and copying is
// deleted because a copied reader would still point into the first object.
ReadableRecording::ReadableRecording()
    : buffer_(std::make_unique<FrameBuffer>()), reader_(set_, *buffer_) {}

OpenResult ReadableRecording::Open(const std::string& path) {
  result_ = set_.Open(path);
  all_.reset();
  // The old reader may still point to the numbering just released, so it must be replaced before
  // any read. This also starts the header count again at 0.
  reader_ = FrameReader(set_, *buffer_);
  return result_;
}

void ReadableRecording::OpenAllFrames(const std::string& path, std::shared_ptr<const AllFrames> all) {
  result_ = set_.Open(path);
  all_ = std::move(all);
  // Borrows from all_, not from the parameter, which is empty after the move; all_ keeps the
  // numbering alive as long as the reader uses it.
  reader_ = all_ ? FrameReader(set_, *all_, *buffer_) : FrameReader(set_, *buffer_);
}

OpenResult ReadableRecording::OpenLike(const ReadableRecording& other) {
  if (!other.all_) return Open(other.Path());
  OpenAllFrames(other.Path(), other.all_);
  // Tells how the set itself opened; even with OpenUnknown, frames are read through the
  // numbering's own file handles.
  return result_;
}

}  // namespace kesto::recording
