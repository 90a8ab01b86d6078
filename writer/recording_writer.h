// Writes recordings on disk in the recorder's format: the index file
// "index.cfg" and data files of 32 KiB frame slots. Tests, the demo sample,
// benchmarks and fuzz seeds build their fixtures with it, so it writes
// values the recorder never would as readily as good ones: a wrong magic, a
// JpegLength that lies, raw slot bytes, short files.
//
// Everything is a plain value: describe an index or a slot in a struct,
// turn it into bytes, write the bytes. Functions that touch the disk return
// false when any step fails and never throw for an I/O error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "recording/recording_set.h"
#include "recording/slot.h"

namespace kesto::writer {

// The interpreted fields of "index.cfg"; every other byte of the 64 is 0.
struct IndexSpec {
  std::uint16_t CurrentFile = 0;
  std::uint32_t WritePosition = 0;
  std::array<std::uint32_t, recording::MaxDataFiles> SlotCount{};
  std::uint16_t FileCount = 1;
  std::uint16_t FilledCount = 0;  // FileCount or more: the ring has wrapped
};

// The six stamp bytes of a slot header, taken as they come.
struct SlotStamp {
  std::uint8_t Year = 10;  // year - 2000
  std::uint8_t Month = 4;
  std::uint8_t Day = 1;
  std::uint8_t Hour = 9;
  std::uint8_t Minute = 5;
  std::uint8_t Second = 30;
};

// One slot: the header fields followed by the JPEG bytes. The defaults make
// a valid slot whose JpegLength is the length of Jpeg.
struct SlotSpec {
  std::uint16_t Magic = recording::SlotMagic;
  // Written in place of Jpeg.size() when set; the data written stays Jpeg.
  std::optional<std::uint32_t> JpegLength;
  SlotStamp Stamp;
  std::uint32_t SlotSize = recording::SlotBytes;
  std::vector<std::uint8_t> Jpeg;
  // When set, these bytes are the whole slot and every field above is
  // ignored (a JPEG without header, zeros, junk).
  std::optional<std::vector<std::uint8_t>> Raw;
};

// The index of a recording held in data file 0 alone, not wrapped, that
// offers the given number of frames.
IndexSpec SingleFileIndex(std::uint32_t frames);

// The 64 bytes of "index.cfg", little-endian at the recorder's offsets.
std::vector<std::uint8_t> EncodeIndex(const IndexSpec& index);

// The bytes of one slot: the 512-byte header block, then the JPEG bytes (or
// the raw bytes). Not padded to the slot size.
std::vector<std::uint8_t> EncodeSlot(const SlotSpec& slot);

// Writes bytes as the whole content of path (creating or cutting it).
bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Writes folder + "index.cfg" (folder ends in '/'; name for other spellings).
bool WriteIndex(const std::string& folder, const IndexSpec& index,
                const std::string& name = recording::IndexFileName);

// Writes a data file of slotCount slots, slot k at byte k * 32768 taken from
// slotAt(k). The file is slotCount * 32768 bytes long, or longer when the
// last slot's data runs past that end (a JpegLength up to 65535 may); space
// that no slot fills holds zeros. A slot whose data runs into the next
// slot is overwritten there by the next one. Slots are asked for one at a
// time, so large files are written without holding them in memory.
bool WriteDataFile(const std::string& path, std::uint32_t slotCount,
                   const std::function<SlotSpec(std::uint32_t)>& slotAt);

// The same for slots given as a list.
bool WriteDataFile(const std::string& path, const std::vector<SlotSpec>& slots);

// folder + "record_N.tag" for data file n (0 to 3).
using recording::DataFilePath;

}  // namespace kesto::writer
