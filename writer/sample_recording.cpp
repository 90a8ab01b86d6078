/*
 * Lays out a wrapped ring of slots and makes the content of any one of them on demand. A slot's
 * place in the ring gives its age, the age less the guard slots gives its frame number, and that
 * number alone decides both stamp and picture. Slots can therefore be made in any order. The index
 * uses the same constants as the age calculation, so the two agree on where the oldest slot lies.
 */
#include "writer/sample_recording.h"

#include <chrono>

#include "recording/frame_locator.h"
#include "writer/test_picture.h"

namespace kesto::writer {
namespace {

// Slots the recorder wrote before the one at (file, slot), counted from the
// oldest slot of the ring, the one at the write position.
std::int64_t Age(int file, std::uint32_t slot) {
  // Adding the file count keeps the remainder from going negative: file 0 gives (0 - 1 + 4) % 4 =
  // 3.
  const int ahead = (file - SampleCurrentFile + SampleFileCount) % SampleFileCount;
  const std::int64_t tail = SampleSlotsPerFile - SampleWritePosition;
  if (ahead == 0 && slot >= SampleWritePosition) return slot - SampleWritePosition;
  // The current file is split: slots from 200 up are the oldest, those below the newest. File 2
  // slot 0 has age 312, file 0 slot 0 has 312 + 2 * 512 = 1336, and file 1 slot 199 has 312 + 3 *
  // 512 + 199 = 2047.
  const int filesBetween = ahead == 0 ? SampleFileCount - 1 : ahead - 1;
  return tail + static_cast<std::int64_t>(filesBetween) * SampleSlotsPerFile + slot;
}

}  // namespace

IndexSpec SampleIndex() {
  IndexSpec index;
  index.CurrentFile = SampleCurrentFile;
  index.WritePosition = SampleWritePosition;
  index.SlotCount = {SampleSlotsPerFile, SampleSlotsPerFile, SampleSlotsPerFile, SampleSlotsPerFile};
  index.FileCount = SampleFileCount;
  index.FilledCount = SampleFileCount;
  return index;
}

std::int64_t SampleFrameAt(int file, std::uint32_t slot) {
  return Age(file, slot) - recording::GuardSlots;
}

SlotStamp SampleStamp(std::int64_t frame) {
  using namespace std::chrono;
  const sys_seconds start = sys_days{year{2024} / December / 31} + hours{23} + minutes{40} + seconds{5};
  const sys_seconds when = start + seconds{frame};
  // Calendar arithmetic carries into day and year: frame 1195 falls on 2025/1/1 00:00:00. Negative
  // frames work too, -5 giving 23:40:00.
  const sys_days day = floor<days>(when);
  const year_month_day date{day};
  const hh_mm_ss time{when - day};
  SlotStamp stamp;
  stamp.Year = static_cast<std::uint8_t>(static_cast<int>(date.year()) - 2000);
  stamp.Month = static_cast<std::uint8_t>(static_cast<unsigned>(date.month()));
  stamp.Day = static_cast<std::uint8_t>(static_cast<unsigned>(date.day()));
  stamp.Hour = static_cast<std::uint8_t>(time.hours().count());
  stamp.Minute = static_cast<std::uint8_t>(time.minutes().count());
  stamp.Second = static_cast<std::uint8_t>(time.seconds().count());
  return stamp;
}

SlotSpec SampleSlot(int file, std::uint32_t slot) {
  const std::int64_t frame = SampleFrameAt(file, slot);
  SlotSpec content;
  content.Stamp = SampleStamp(frame);
  content.Jpeg = EncodeJpeg(DrawScene(SampleWidth, SampleHeight, frame));
  return content;
}

}  // namespace kesto::writer
