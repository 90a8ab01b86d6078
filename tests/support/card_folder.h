// A recording folder as a card holds it, for copying: an index, data files
// of real frames, and what else a card may carry beside them.
#pragma once

#include <cstdint>
#include <string>

namespace kesto::testing {

// Writes into folder (ends in '/', made when missing) an index naming
// fileCount data files and those files, slotsPerFile slots of real frames
// each (32 KiB a slot), plus "notes.txt" and "DCIM/info.txt", files of the
// card that are no part of the recording. False when anything failed.
bool WriteCardFolder(const std::string& folder, std::uint16_t fileCount = 2, std::uint32_t slotsPerFile = 64);

}  // namespace kesto::testing
