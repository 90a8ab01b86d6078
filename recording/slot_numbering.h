// Where each slot of a recording's data files stands in the recording's
// numbering: the frame number the player gives it, or why it gets none.
// The index leaves slots out that may hold intact frames (the guard slots
// and the newest slot of a wrapped ring, what lies past the write position
// or past a file's count, files it does not name); this names them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "recording/frame_locator.h"
#include "recording/recording_set.h"

namespace kesto::recording {

enum class SlotStanding {
  Numbered,
  Guard,              // a wrapped ring's slots from the write position on, which the recorder may be overwriting
  Newest,             // a wrapped ring's written slots the frame total leaves out: the last ones written
  PastWritePosition,  // a ring that has not wrapped, after its write position
  PastCount,          // a file's slots after its count
  FileOutsideIndex,   // a data file beyond the index's file count
  NoIndex,            // the recording opened without a usable index
};

// "numbered", "guard", "newest", "past-write-position", "past-count",
// "file-outside-index", "no-index".
const char* StandingName(SlotStanding standing);

// The slot after where in the ring's order: the next slot of its file, or
// slot 0 of the next file that has slots, after the last file the first.
// None when no file of the index has slots.
std::optional<FrameLocation> NextInRing(const RecordingIndex& index, FrameLocation where);

// The newest frame the index admits: in a wrapped ring the slot before the
// write position (with the write position at 0, the last slot of the file
// before it in ring order), else the last frame it numbers; none for an
// index without frames.
std::optional<FrameLocation> NewestAdmitted(const RecordingIndex& index);

// Slots of the files the index names, by their counts.
std::int64_t RingSlots(const RecordingIndex& index);

class SlotNumbering {
 public:
  // The numbering of set as the last Open gave it (result). pickedFile:
  // for a single-file recording, which data file of the folder (0 to 3)
  // the picked file is, or -1 when it is none of them.
  SlotNumbering(const RecordingSet& set, OpenResult result, int pickedFile);

  // The frame number the recording gives slot of data file file, if any.
  std::optional<std::int32_t> FrameAt(int file, std::uint32_t slot) const;
  // Numbered when FrameAt gives one; otherwise why not.
  SlotStanding StandingOf(int file, std::uint32_t slot) const;
  // A key that puts slots in the order they were written, oldest first: a
  // wrapped ring from its write position round to the slot before it, one
  // that has not wrapped from its first file on; slots the index has no
  // place for after all those, in file order.
  std::int64_t WrittenRank(int file, std::uint32_t slot) const;

  // Whether the recording opened through its index.
  bool Indexed() const { return indexed_; }
  const RecordingIndex& Index() const { return index_; }

 private:
  std::array<std::vector<std::int32_t>, MaxDataFiles> frames_;  // by slot; -1 for none
  RecordingIndex index_;
  bool indexed_ = false;
  int pickedFile_ = -1;
};

}  // namespace kesto::recording
