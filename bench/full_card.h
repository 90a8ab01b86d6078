// The full cards the benchmarks read: four data files that have wrapped,
// each slot's used bytes written and its tail left a hole, so a card of
// 524,288 slots takes what its frames take on disk; written once under the
// bench data folder and kept between runs. Also what every full-card
// benchmark measures against: each slot's header block read once.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "writer/recording_writer.h"

namespace kesto::bench {

inline constexpr int CardFiles = 4;

struct CardShape {
  std::uint32_t SlotsPerFile = 0;
  // Where the recorder writes in file 1: the oldest frame is the one there.
  std::uint32_t WritePosition = 0;
  std::int64_t Frames() const { return std::int64_t{CardFiles} * SlotsPerFile; }
};

// The card's frames are stamped eight to a second from 2010/04/01 00:00:00
// in the order written: the frame numbered n (0 the oldest) lies in this
// second of the day.
inline constexpr int CardFramesPerSecond = 8;
int CardSecondOfFrame(std::int64_t frame);
// "2010-04-01 HH:MM:SS", the time of that second as kesto-tag and the
// window read it.
std::string CardTimeText(int second);

// The used bytes of the slot holding frame (0 the oldest), its header
// stamped with stamp.
using CardSlotBytes = std::function<std::vector<std::uint8_t>(std::int64_t frame, const writer::SlotStamp& stamp)>;

// Writes the card into folder (ending in '/') unless an earlier run
// finished it (a file "complete" there). Throws when a write fails.
void EnsureCard(const std::string& folder, const CardShape& shape, const CardSlotBytes& slotBytes);

// Drops the card's data files from the page cache: the next reads wait for
// the disk, as on a card just put in. False where the system keeps them.
bool DropCard(const std::string& folder);

// Reads the 512-byte header block of every slot, file after file, in a
// plain loop: the least any pass over the card's stamps must read. Returns
// how many start with the slot's magic byte; throws when a read fails.
std::int64_t ReadEveryHeader(const std::string& folder, std::uint32_t slotsPerFile);

}  // namespace kesto::bench
