// One frame slot of a data file: a 512-byte header block followed by a
// complete JPEG file, stamped with the date and time the frame was taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "os/file.h"
#include "os/result.h"

namespace kesto::recording {

using os::FileHandle;

// Distance between two slots in a data file.
inline constexpr std::uint32_t SlotBytes = 32768;
// The header block in front of the JPEG data of every slot.
inline constexpr std::uint32_t SlotHeaderBlockBytes = 512;
inline constexpr std::size_t SlotHeaderBytes = 28;
inline constexpr std::uint16_t SlotMagic = 0xFBFF;
inline constexpr std::size_t FrameBufferBytes = 65536;

// The interpreted first 28 bytes of a slot, little-endian.
struct SlotHeader {
  std::uint16_t Magic = 0;
  std::uint32_t JpegLength = 0;
  std::uint8_t Year = 0;  // year - 2000
  std::uint8_t Month = 0;
  std::uint8_t Day = 0;
  std::uint8_t Hour = 0;
  std::uint8_t Minute = 0;
  std::uint8_t Second = 0;
  std::uint32_t SlotSize = 0;  // only single-file recordings read it

  static SlotHeader Parse(const std::uint8_t* bytes);  // SlotHeaderBytes long
};

// The value with at least two digits, as stamp bytes are shown: they come
// as the recorder wrote them, so 255 stays "255".
std::string TwoDigits(unsigned value);

// The texts derived from a valid header.
struct FrameStamp {
  std::string Date;      // "2010/04/01"
  std::string Time;      // "09:05:30"
  std::string BaseName;  // "100401_090530_", the start of a snapshot's name

  static FrameStamp From(const SlotHeader& header);
};

// The one buffer that every slot read goes through: first the header block,
// then, over its start, the JPEG data of the same slot.
using FrameBuffer = std::array<std::uint8_t, FrameBufferBytes>;

// Byte offset of a slot in its data file, in 64 bits so that no slot number
// wraps onto another slot.
constexpr std::uint64_t SlotOffset(std::uint32_t slot) {
  return static_cast<std::uint64_t>(slot) * SlotBytes;
}

enum class SlotStatus { Valid, ReadError, Bad };

struct SlotRead {
  SlotStatus Status = SlotStatus::ReadError;
  SlotHeader Header;  // meaningful when Valid
  FrameStamp Stamp;   // meaningful when Valid
};

// Whether a header read makes the stamp's texts: a pass over every slot
// that only compares stamps spares them.
enum class StampTexts { Made, Skipped };

// Reads and checks the header block of a slot. A failed or short read is a
// read error; a wrong magic or a JPEG too long for the frame buffer is bad.
SlotRead ReadSlotHeader(const FileHandle& file, std::uint32_t slot, FrameBuffer& buffer,
                        StampTexts texts = StampTexts::Made);

// Reads the JPEG data of a slot whose header is valid into the start of the
// frame buffer; the bytes read, or why they could not be read in full.
os::Result<std::span<const std::uint8_t>> ReadSlotJpeg(const FileHandle& file, std::uint32_t slot,
                                                             const SlotHeader& header, FrameBuffer& buffer);

enum class ExtractStatus {
  Ok,
  ReadError,        // the slot's JPEG data could not be read in full
  TempWriteFailed,  // the temporary picture could not be written
};

// Reads the JPEG data of a slot whose header is valid into the frame buffer
// and writes it as the whole content of the temporary picture. On a read
// error the temporary picture is left untouched.
ExtractStatus ExtractPicture(const FileHandle& file, std::uint32_t slot, const SlotHeader& header,
                             os::RewrittenFile& tempPicture, FrameBuffer& buffer);

}  // namespace kesto::recording
