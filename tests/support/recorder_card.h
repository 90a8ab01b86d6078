// Cards as the recorder leaves them, slot by slot: which slots hold a frame
// and the second it is stamped at, which are damaged, and the index, which
// may lag behind the frames written (power lost) or name fewer slots and
// files than the card holds. The survey's tests read them back and compare
// with what they were made of.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "writer/recording_writer.h"

namespace kesto::testing {

// The slots of one data file: each the second its frame is stamped at,
// counted from 2010/04/01 00:00:00 (within that day), or none for a slot
// never written (zeros).
using CardFile = std::vector<std::optional<int>>;

struct Card {
  std::vector<CardFile> Files;            // data files 0 ... present on the card
  std::optional<writer::IndexSpec> Index;  // none: no "index.cfg"
  // Slots written with a wrong magic, so that they hold no frame.
  std::set<std::pair<int, std::uint32_t>> Damaged;
};

// The index the recorder writes after written frames into fileCount files
// of slotsPerFile slots, from slot 0 of file 0 round the ring.
writer::IndexSpec IndexAfter(std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t written);

// fileCount files of slotsPerFile slots, written frames of a recording in
// them as the recorder writes them, frame k stamped firstSecond + k, over
// whatever the card held (files made as needed); the index left as it was.
void Record(Card& card, std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t written, int firstSecond);

// Where frame k of such a recording lands: (file, slot).
std::pair<int, std::uint32_t> RecordedAt(std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t k);

// Writes the card into folder (ending in '/'): its data files, each slot
// a small picture stamped as given, and its index when it has one.
bool WriteCard(const std::string& folder, const Card& card);

// The stamp bytes of a second of 2010/04/01.
writer::SlotStamp StampOfSecond(int second);

}  // namespace kesto::testing
