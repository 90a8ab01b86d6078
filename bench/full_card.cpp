/*
 * Writes a wrapped ring whose slot contents come from the caller one frame at a time, and reads
 * every header back in a plain loop. EnsureCard turns each place on disk into a frame number, and
 * that number into the second of the day for its stamp. Its marker file is written last, so an
 * interrupted card is written again from the start.
 */
#include "bench/full_card.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "os/file.h"
#include "recording/slot.h"
#include "tests/support/recorder_card.h"
#include "tests/support/ring_index.h"

namespace kesto::bench {

namespace fs = std::filesystem;

// The newest frame of a full card, 524,287, falls in second 65,535 (18:12:15), so such a card ends
// before the wrap at midnight.
int CardSecondOfFrame(std::int64_t frame) { return static_cast<int>(frame / CardFramesPerSecond % 86400); }

std::string CardTimeText(int second) {
  char text[32];
  std::snprintf(text, sizeof text, "2010-04-01 %02d:%02d:%02d", second / 3600, second / 60 % 60, second % 60);
  return text;
}

void EnsureCard(const std::string& folder, const CardShape& shape, const CardSlotBytes& slotBytes) {
  const std::string done = folder + "complete";
  if (fs::exists(done)) return;
  fs::create_directories(folder);
  if (!writer::WriteIndex(folder, testing::WrappedRing(1, shape.WritePosition, shape.SlotsPerFile, CardFiles))) {
    throw std::runtime_error(folder + ": cannot write the index");
  }
  const std::int64_t all = shape.Frames();
  for (int file = 0; file < CardFiles; ++file) {
    const std::string path = writer::DataFilePath(folder, file);
    auto handle = os::FileHandle::CreateOrTruncate(path, 0644);
    if (!handle.Ok()) throw std::runtime_error(handle.Error());
    // With 131,072 slots a file and write position 65,536, slot 65,536 of file 1 is frame 0. The
    // slot before it comes to -1 and wraps to 524,287, the newest; file 0 starts at frame 327,680.
    for (std::uint32_t slot = 0; slot < shape.SlotsPerFile; ++slot) {
      // In the order written, from the oldest just after the write position
      // of file 1, so the index is not stale.
      const std::int64_t frame =
          (std::int64_t{file} * shape.SlotsPerFile + slot - (shape.SlotsPerFile + shape.WritePosition) + all) % all;
      const std::vector<std::uint8_t> bytes = slotBytes(frame, testing::StampOfSecond(CardSecondOfFrame(frame)));
      if (bytes.size() > recording::SlotBytes ||
          handle->WriteAt(bytes.data(), bytes.size(), static_cast<std::int64_t>(recording::SlotOffset(slot))) != 0) {
        throw std::runtime_error(path + ": cannot write");
      }
    }
    // Only the used bytes of the last slot were written, so the file is lengthened here to its
    // full slot count.
    std::error_code cut;
    fs::resize_file(path, recording::SlotOffset(shape.SlotsPerFile), cut);
    if (cut || !handle->CloseChecked()) throw std::runtime_error(path + ": cannot write");
  }
  if (!writer::WriteFile(done, {})) throw std::runtime_error(done + ": cannot write");
}

bool DropCard(const std::string& folder) {
  bool dropped = true;
  for (int file = 0; file < CardFiles; ++file) {
    // The drop stands before && so that a failure on one file does not skip the files after it.
    dropped = os::FileHandle::OpenRegularReadOnly(writer::DataFilePath(folder, file)).DropCached() && dropped;
  }
  return dropped;
}

std::int64_t ReadEveryHeader(const std::string& folder, std::uint32_t slotsPerFile) {
  std::vector<std::uint8_t> block(recording::SlotHeaderBlockBytes);
  std::int64_t magic = 0;
  for (int file = 0; file < CardFiles; ++file) {
    const auto handle = os::FileHandle::OpenRegularReadOnly(writer::DataFilePath(folder, file));
    for (std::uint32_t slot = 0; slot < slotsPerFile; ++slot) {
      if (!handle.ReadExactly(block.data(), block.size(), recording::SlotOffset(slot))) {
        throw std::runtime_error("cannot read a header");
      }
      magic += block[0] == 0xFF;
    }
  }
  return magic;
}

}  // namespace kesto::bench
