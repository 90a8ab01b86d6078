/*
 * Builds index files and slot data files from plain structs, encoding each to bytes before it
 * reaches the disk. The encoders start from a zeroed block and store fields at fixed offsets, so
 * unset bytes stay 0. Whole files go out in one write, while data files are produced slot by slot
 * with zeros in the gaps. Each disk function stops at its first failing step and reports success
 * only after CloseChecked. Nothing here removes a partly written file.
 */
#include "writer/recording_writer.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "os/file.h"

namespace kesto::writer {
namespace {

// Shifts rather than a memory copy make the byte order independent of the host: 0x1234 is stored
// as 34 12.
void PutLe16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Written through os/, as every file the programs make, so that a
// recording may be made in a folder of any depth.
bool WriteAt(const os::FileHandle& out, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  return out.WriteAt(bytes.data(), bytes.size(), static_cast<std::int64_t>(offset)) == 0;
}

// Existing content is cut here, before any byte is written, so a later failure does not bring it
// back.
std::optional<os::FileHandle> Created(const std::string& path) {
  auto file = os::FileHandle::CreateOrTruncate(path, 0644);
  if (!file.Ok()) return std::nullopt;
  return std::move(*file);
}

}  // namespace

IndexSpec SingleFileIndex(std::uint32_t frames) {
  IndexSpec index;
  index.FileCount = 1;
  index.CurrentFile = 0;
  index.WritePosition = frames;
  // The write position lies just past the last frame, and FilledCount stays 0, below FileCount,
  // which marks the ring as not wrapped.
  index.SlotCount = {frames, 0, 0, 0};
  return index;
}

std::vector<std::uint8_t> EncodeIndex(const IndexSpec& index) {
  std::vector<std::uint8_t> bytes(recording::RecordingIndexBytes, 0);
  PutLe16(&bytes[28], index.CurrentFile);
  PutLe32(&bytes[32], index.WritePosition);
  // Four counts take bytes 40 to 55. A sixth entry would run into FileCount at 60.
  for (std::size_t i = 0; i < index.SlotCount.size(); ++i) PutLe32(&bytes[40 + 4 * i], index.SlotCount[i]);
  PutLe16(&bytes[60], index.FileCount);
  PutLe16(&bytes[62], index.FilledCount);
  return bytes;
}

std::vector<std::uint8_t> EncodeSlot(const SlotSpec& slot) {
  if (slot.Raw) return *slot.Raw;
  std::vector<std::uint8_t> bytes(recording::SlotHeaderBlockBytes, 0);
  PutLe16(&bytes[0], slot.Magic);
  // Only the header field follows JpegLength; the insert below appends all of Jpeg regardless.
  PutLe32(&bytes[8], slot.JpegLength.value_or(static_cast<std::uint32_t>(slot.Jpeg.size())));
  bytes[13] = slot.Stamp.Year;
  bytes[14] = slot.Stamp.Month;
  bytes[15] = slot.Stamp.Day;
  bytes[17] = slot.Stamp.Hour;
  bytes[18] = slot.Stamp.Minute;
  bytes[19] = slot.Stamp.Second;
  PutLe32(&bytes[20], slot.SlotSize);
  bytes.insert(bytes.end(), slot.Jpeg.begin(), slot.Jpeg.end());
  return bytes;
}

bool WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  auto out = Created(path);
  return out && WriteAt(*out, 0, bytes) && out->CloseChecked();
}

bool WriteIndex(const std::string& folder, const IndexSpec& index, const std::string& name) {
  return WriteFile(folder + name, EncodeIndex(index));
}

bool WriteDataFile(const std::string& path, std::uint32_t slotCount,
                   const std::function<SlotSpec(std::uint32_t)>& slotAt) {
  auto created = Created(path);
  if (!created) return false;
  const os::FileHandle& out = *created;
  // The gaps are written as zeros rather than left as holes: the files come
  // out whole like the recorder's, and a file in one piece is much quicker
  // to delete on a file system that discards freed blocks.
  const std::vector<std::uint8_t> zeros(recording::SlotBytes, 0);
  // Everything below end has been written, by a slot or as zeros.
  std::uint64_t end = 0;
  auto fillTo = [&](std::uint64_t offset) {
    while (end < offset) {
      const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(offset - end, zeros.size()));
      if (!WriteAt(out, end, std::span(zeros).first(size))) return false;
      end += size;
    }
    return true;
  };
  for (std::uint32_t k = 0; k < slotCount; ++k) {
    const auto bytes = EncodeSlot(slotAt(k));
    const std::uint64_t offset = recording::SlotOffset(k);
    if (!fillTo(offset) || !WriteAt(out, offset, bytes)) return false;
    // The maximum matters when a slot overruns. With 40000 JPEG bytes slot 0 ends at 40512; a
    // 1000-byte slot 1 ends at 33768, and moving end back there would let fillTo zero the rest of
    // slot 0's data.
    end = std::max(end, offset + bytes.size());
  }
  // Pads the last slot to full size; with no slots the file stays empty.
  if (!fillTo(recording::SlotOffset(slotCount))) return false;
  return created->CloseChecked();
}

bool WriteDataFile(const std::string& path, const std::vector<SlotSpec>& slots) {
  return WriteDataFile(path, static_cast<std::uint32_t>(slots.size()),
                       [&](std::uint32_t k) { return slots[k]; });
}

}  // namespace kesto::writer
