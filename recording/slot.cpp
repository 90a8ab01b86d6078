#include "recording/slot.h"

#include "recording/little_endian.h"

namespace kesto::recording {
namespace {

// The value with at least two digits: the recorder's bytes are shown as they
// come, so 255 stays "255".
std::string TwoDigits(std::uint8_t v) {
  return std::to_string(v / 10) + static_cast<char>('0' + v % 10);
}

}  // namespace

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

SlotRead ReadSlotHeader(const FileHandle& file, std::uint32_t slot, FrameBuffer& buffer) {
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
  result.Stamp = FrameStamp::From(result.Header);
  return result;
}

ExtractStatus ExtractPicture(const FileHandle& file, std::uint32_t slot, const SlotHeader& header,
                             const std::string& tempPath, FrameBuffer& buffer) {
  if (header.JpegLength >= FrameBufferBytes) return ExtractStatus::ReadError;
  if (!file.ReadExactly(buffer.data(), header.JpegLength, SlotOffset(slot) + SlotHeaderBlockBytes)) {
    return ExtractStatus::ReadError;
  }
  if (!platform::WriteWholeFile(tempPath, buffer.data(), header.JpegLength)) {
    return ExtractStatus::TempWriteFailed;
  }
  return ExtractStatus::Ok;
}

}  // namespace kesto::recording
