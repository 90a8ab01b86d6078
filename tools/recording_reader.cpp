/*
 * Reads single frames of an opened recording and says in words what is wrong with a frame. Open
 * must come first; it sets the path and result that the other methods go by. ReadHeader locates
 * the frame and judges its slot header, and ReadFrame builds on it, adding the JPEG bytes when the
 * header is good. Both work in the one buffer_, so a frame's picture should be used before the
 * next read.
 */
#include "tools/recording_reader.h"

#include <charconv>
#include <cstdio>

#include "platform/posix_file.h"

namespace kesto::tag {

using recording::SlotStatus;

const char* OpenResultName(recording::OpenResult result) {
  switch (result) {
    case recording::OpenIndexed: return "indexed";
    case recording::OpenSingleFile: return "single-file";
    case recording::OpenUnknown: break;
  }
  return "unknown";
}

// The whole text must be a number: "12x", " 5", "+5" and "" give nothing, as does a value too big
// for 64 bits. "-3" is accepted, so the range is left to the caller.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

RecordingReader::RecordingReader() : buffer_(std::make_unique<recording::FrameBuffer>()) {}

recording::OpenResult RecordingReader::Open(const std::string& path) {
  path_ = path;
  result_ = set_.Open(path);
  headerReads_ = 0;
  return result_;
}

std::string RecordingReader::DataFilePath(int file) const {
  if (result_ == recording::OpenSingleFile) return path_;
  const std::string folder = recording::FolderOf(path_);
  const char* name = recording::DataFileNames[static_cast<std::size_t>(file)];
  // The entry found in the folder whatever its case, or the standard spelling when there is none,
  // so that messages still have a path to show.
  return platform::FindEntryIgnoringCase(folder, name).value_or(folder + name);
}

std::string RecordingReader::Where(const FrameHeaderRead& frame) const {
  if (!frame.Location) return path_ + ": frame " + std::to_string(frame.Frame);
  return DataFilePath(frame.Location->File) + ": slot " + std::to_string(frame.Location->Slot);
}

FrameHeaderRead RecordingReader::ReadHeader(std::int32_t frame) {
  FrameHeaderRead read;
  read.Frame = frame;
  if (frame < 0 || frame >= TotalFrames()) {
    read.Problem = "frame " + std::to_string(frame) + " is outside the recording";
    return read;
  }
  read.Location = recording::LocateFrame(set_.Index(), frame);
  if (!read.Location) {
    read.Problem = "frame " + std::to_string(frame) + " lies in no data file";
    return read;
  }
  // Counts just the reads that go to a data file; frames refused above are left out.
  ++headerReads_;
  const recording::SlotRead slot =
      recording::ReadSlotHeader(set_.DataFile(read.Location->File), read.Location->Slot, *buffer_);
  read.Header = slot.Header;
  switch (slot.Status) {
    case SlotStatus::ReadError:
      read.Problem = "cannot read the slot header";
      return read;
    case SlotStatus::Bad: {
      read.State = FrameState::Bad;
      char text[80];
      // The magic is looked at first; when it is right, the length must be what made the slot Bad.
      if (slot.Header.Magic != recording::SlotMagic) {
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
  read.HeaderValid = true;
  read.Stamp = slot.Stamp;
  read.When = CalendarTime(slot.Header);
  // HeaderValid stays true here, so the stamp can be used though the frame is Bad.
  if (slot.Header.JpegLength == 0) {
    // The player shows such a slot as bad: there is no picture in it.
    read.State = FrameState::Bad;
    read.Problem = "holds no JPEG data";
    return read;
  }
  read.State = FrameState::Good;
  return read;
}

FrameRead RecordingReader::ReadFrame(std::int32_t frame) {
  FrameRead read;
  static_cast<FrameHeaderRead&>(read) = ReadHeader(frame);
  // Jpeg is left unset on this path, and Problem from ReadHeader says why.
  if (read.State != FrameState::Good) return read;
  const std::uint32_t length = read.Header.JpegLength;
  const std::uint64_t at = recording::SlotOffset(read.Location->Slot) + recording::SlotHeaderBlockBytes;
  if (!set_.DataFile(read.Location->File).ReadExactly(buffer_->data(), length, at)) {
    read.State = FrameState::Unreadable;
    read.Problem = "cannot read its " + std::to_string(length) + " JPEG bytes";
    return read;
  }
  read.Jpeg = std::span<const std::uint8_t>(buffer_->data(), length);
  return read;
}

}  // namespace kesto::tag
