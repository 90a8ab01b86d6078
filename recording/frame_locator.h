// Maps the player's frame numbers (0 = oldest) onto data files and slots.
#pragma once

#include <cstdint>
#include <optional>

#include "recording/recording_set.h"

namespace kesto::recording {

// Slots after the write position of a wrapped ring that the recorder may be
// overwriting; the oldest frame lies just beyond them.
inline constexpr std::uint32_t GuardSlots = 5;

struct FrameLocation {
  int File = 0;  // data file number, 0 to 3
  std::uint32_t Slot = 0;

  bool operator==(const FrameLocation&) const = default;
};

// Where frame lies by the index alone; nothing for a frame no file holds.
std::optional<FrameLocation> LocateFrame(const RecordingIndex& index, std::int32_t frame);

}  // namespace kesto::recording
