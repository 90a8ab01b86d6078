/*
 * Reads one slot in two steps through a shared buffer: ReadSlotHeader loads and checks the header
 * block, then ReadSlotJpeg loads the picture over it, using the length from the parsed header.
 * ExtractPicture adds the write to the temporary file.
 */
#include "recording/slot.h"

#include "recording/little_endian.h"

namespace kesto::recording {

// Only the last digit is split off, so 7 gives "0" + "7" and 255 gives "25" + "5".
std::string TwoDigits(unsigned value) { return std::to_string(value / 10) + static_cast<char>('0' + value % 10); }

SlotHeader SlotHeader::Parse(const std::uint8_t* bytes) {
  SlotHeader h;
  h.Magic = Le16(bytes + 0);
  h.JpegLength = Le32(bytes + 8);
  h.Year = bytes[13];
  h.Month = bytes[14];
  h.Day = bytes[15];
  h.Hour = bytes[17];
  h.Minute = bytes[18];
  h.Second = bytes[19];
  h.SlotSize = Le32(bytes + 20);
  return h;
}

FrameStamp FrameStamp::From(const SlotHeader& h) {
  FrameStamp s;
  s.Date = "20" + TwoDigits(h.Year) + "/" + TwoDigits(h.Month) + "/" + TwoDigits(h.Day);
  s.Time = TwoDigits(h.Hour) + ":" + TwoDigits(h.Minute) + ":" + TwoDigits(h.Second);
  s.BaseName = TwoDigits(h.Year) + TwoDigits(h.Month) + TwoDigits(h.Day) + "_" + TwoDigits(h.Hour) +
               TwoDigits(h.Minute) + TwoDigits(h.Second) + "_";
  return s;
}

// The whole block must be readable, although Parse uses only its start. Texts are made only after
// the checks, so a bad slot has an empty Stamp.
SlotRead ReadSlotHeader(const FileHandle& file, std::uint32_t slot, FrameBuffer& buffer, StampTexts texts) {
  SlotRead result;
  if (!file.ReadExactly(buffer.data(), SlotHeaderBlockBytes, SlotOffset(slot))) {
    result.Status = SlotStatus::ReadError;
    return result;
  }
  result.Header = SlotHeader::Parse(buffer.data());
  if (result.Header.Magic != SlotMagic || result.Header.JpegLength >= FrameBufferBytes) {
    result.Status = SlotStatus::Bad;
    return result;
  }
  result.Status = SlotStatus::Valid;
  if (texts == StampTexts::Made) result.Stamp = FrameStamp::From(result.Header);
  return result;
}

// The length is tested again before the read because it bounds the write into buffer. For slot 3
// the data starts at 3 * 32768 + 512 = 98816. The returned span points into buffer, so the next
// read through it replaces the bytes.
os::Result<std::span<const std::uint8_t>> ReadSlotJpeg(const FileHandle& file, std::uint32_t slot,
                                                             const SlotHeader& header, FrameBuffer& buffer) {
  const std::uint32_t length = header.JpegLength;
  if (length >= FrameBufferBytes ||
      !file.ReadExactly(buffer.data(), length, SlotOffset(slot) + SlotHeaderBlockBytes)) {
    return os::Failure{"cannot read its " + std::to_string(length) + " JPEG bytes"};
  }
  return std::span<const std::uint8_t>(buffer.data(), length);
}

ExtractStatus ExtractPicture(const FileHandle& file, std::uint32_t slot, const SlotHeader& header,
                             os::RewrittenFile& tempPicture, FrameBuffer& buffer) {
  const auto jpeg = ReadSlotJpeg(file, slot, header, buffer);
  if (!jpeg.Ok()) return ExtractStatus::ReadError;
  if (!tempPicture.Write(jpeg->data(), jpeg->size())) return ExtractStatus::TempWriteFailed;
  return ExtractStatus::Ok;
}

}  // namespace kesto::recording
