// The demo recording that "kesto-tag make-sample" writes: four data files of
// 512 slots in a ring that has wrapped, the recorder writing file 1 at slot
// 200, so the player's oldest frame lies inside a file and its frames run
// through all four files. Every slot holds a 352 x 288 picture showing its
// frame number and a stamp one second after the frame before it; the stamps
// cross midnight and a new year.
#pragma once

#include <cstdint>
#include <string>

#include "writer/recording_writer.h"

namespace kesto::writer {

inline constexpr int SampleFileCount = 4;
inline constexpr std::uint32_t SampleSlotsPerFile = 512;
inline constexpr std::uint16_t SampleCurrentFile = 1;
inline constexpr std::uint32_t SampleWritePosition = 200;
inline constexpr int SampleWidth = 352;
inline constexpr int SampleHeight = 288;
// A slot holds at most this many JPEG bytes without running into the next.
inline constexpr std::uint32_t SlotJpegCapacity = recording::SlotBytes - recording::SlotHeaderBlockBytes;

IndexSpec SampleIndex();

// The player's frame number whose picture slot of data file holds: frames
// count from the oldest shown frame; the guard slots before it get -5 to -1
// and the newest slot, which the player never shows, the number after the
// last frame.
std::int64_t SampleFrameAt(int file, std::uint32_t slot);

// The stamp of a frame: 2024/12/31 23:40:05 for frame 0, one second more
// for each frame after it.
SlotStamp SampleStamp(std::int64_t frame);

// What slot of data file holds: its frame's stamp and picture (which may
// not fit the slot: see SlotJpegCapacity).
SlotSpec SampleSlot(int file, std::uint32_t slot);

}  // namespace kesto::writer
