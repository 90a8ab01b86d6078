/*
 * Fills in index values in memory: the equal-files and wrapped forms both start from the span
 * form, so its check on the number of files covers all three.
 */
#include "tests/support/ring_index.h"

#include <stdexcept>
#include <vector>

namespace kesto::testing {

writer::IndexSpec LinearIndex(std::span<const std::uint32_t> slotsPerFile) {
  if (slotsPerFile.empty() || slotsPerFile.size() > recording::MaxDataFiles) {
    throw std::invalid_argument("a recording has one to four data files");
  }
  writer::IndexSpec index;
  index.FileCount = static_cast<std::uint16_t>(slotsPerFile.size());
  // Zero filled files marks a ring that has not wrapped. Slots {5, 3} give CurrentFile 1 and
  // WritePosition 3, one past the last slot.
  index.FilledCount = 0;
  index.CurrentFile = static_cast<std::uint16_t>(slotsPerFile.size() - 1);
  index.WritePosition = slotsPerFile.back();
  for (std::size_t i = 0; i < slotsPerFile.size(); ++i) index.SlotCount[i] = slotsPerFile[i];
  return index;
}

writer::IndexSpec LinearIndex(std::uint16_t fileCount, std::uint32_t slotsPerFile) {
  return LinearIndex(std::vector<std::uint32_t>(fileCount, slotsPerFile));
}

writer::IndexSpec WrappedRing(std::uint16_t currentFile, std::uint32_t writePosition, std::uint32_t slotsPerFile,
                              std::uint16_t fileCount) {
  writer::IndexSpec index = LinearIndex(fileCount, slotsPerFile);
  // Every file counts as filled once the ring has wrapped, which replaces the zero set by
  // LinearIndex.
  index.FilledCount = fileCount;
  index.CurrentFile = currentFile;
  index.WritePosition = writePosition;
  return index;
}

}  // namespace kesto::testing
