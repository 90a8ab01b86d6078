// Indexes ("index.cfg") of the recording shapes fixtures are built in. A
// one-file recording has writer::SingleFileIndex; any other value is set on
// the IndexSpec these return.
#pragma once

#include <cstdint>
#include <span>

#include "writer/recording_writer.h"

namespace kesto::testing {

// A recording that has not wrapped, its data files holding the given
// numbers of slots (one to four files), the recorder at the end of the last.
writer::IndexSpec LinearIndex(std::span<const std::uint32_t> slotsPerFile);

// The same with fileCount files of slotsPerFile slots each.
writer::IndexSpec LinearIndex(std::uint16_t fileCount, std::uint32_t slotsPerFile);

// A ring that has wrapped: fileCount files of slotsPerFile slots, the
// recorder writing file currentFile at slot writePosition, so the oldest
// frame is the one there.
writer::IndexSpec WrappedRing(std::uint16_t currentFile, std::uint32_t writePosition, std::uint32_t slotsPerFile,
                              std::uint16_t fileCount = 4);

}  // namespace kesto::testing
