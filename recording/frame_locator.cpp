#include "recording/frame_locator.h"

namespace kesto::recording {

std::optional<FrameLocation> LocateFrame(const RecordingIndex& index, std::int32_t frame) {
  const int fileCount = index.FileCount < MaxDataFiles ? index.FileCount : MaxDataFiles;
  if (fileCount == 0) return std::nullopt;
  // The player's signed number is taken as unsigned, as the recorder counts.
  std::uint32_t n = static_cast<std::uint32_t>(frame);
  auto count = [&](int i) { return index.SlotCount[static_cast<std::size_t>(i)]; };

  if (!index.Wrapped()) {
    for (int i = 0; i < fileCount; ++i) {
      if (n < count(i)) return FrameLocation{i, n};
      n -= count(i);
    }
    return std::nullopt;
  }

  // Oldest frame: the first slot after the guard slots that follow the write
  // position. When the current file has none left, the walk starts at the
  // next file. Compared in 64 bits so that a tiny file cannot wrap below 0.
  int i = index.CurrentFile % fileCount;
  const std::uint64_t skip = static_cast<std::uint64_t>(index.WritePosition) + GuardSlots;
  const std::uint32_t tail = count(i) > skip ? static_cast<std::uint32_t>(count(i) - skip) : 0;
  if (n < tail) return FrameLocation{i, static_cast<std::uint32_t>(n + skip)};
  n -= tail;
  for (int step = 0; step < fileCount; ++step) {
    i = (i + 1) % fileCount;
    if (n < count(i)) return FrameLocation{i, n};
    n -= count(i);
  }
  return std::nullopt;
}

}  // namespace kesto::recording
