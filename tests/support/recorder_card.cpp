/*
 * Models a recorder that fills its files slot by slot and starts over at the first when the last
 * is full. Record notes in a Card which second each slot holds, IndexAfter gives the index for
 * that state, and WriteCard turns the Card into files. Record and IndexAfter agree only when given
 * the same counts and the same number of written frames, and neither count may be zero.
 */
#include "tests/support/recorder_card.h"

#include <stdexcept>

#include "writer/test_picture.h"

namespace kesto::testing {

writer::SlotStamp StampOfSecond(int second) {
  if (second < 0 || second >= 86400) throw std::invalid_argument("card frames are stamped within 2010/04/01");
  return {10, 4, 1, static_cast<std::uint8_t>(second / 3600), static_cast<std::uint8_t>(second / 60 % 60),
          static_cast<std::uint8_t>(second % 60)};
}

writer::IndexSpec IndexAfter(std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t written) {
  writer::IndexSpec index;
  index.FileCount = fileCount;
  for (std::uint16_t i = 0; i < fileCount; ++i) index.SlotCount[i] = slotsPerFile;
  // Files completed so far, rewrites included. With 3 files of 4 slots, 10 frames give CurrentFile
  // 2, WritePosition 2 and FilledCount 2; 14 frames give 0, 2 and 3.
  const std::int64_t files = written / slotsPerFile;
  index.CurrentFile = static_cast<std::uint16_t>(files % fileCount);
  index.WritePosition = static_cast<std::uint32_t>(written % slotsPerFile);
  index.FilledCount = static_cast<std::uint16_t>(files < fileCount ? files : fileCount);
  return index;
}

std::pair<int, std::uint32_t> RecordedAt(std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t k) {
  return {static_cast<int>(k / slotsPerFile % fileCount), static_cast<std::uint32_t>(k % slotsPerFile)};
}

void Record(Card& card, std::uint16_t fileCount, std::uint32_t slotsPerFile, std::int64_t written, int firstSecond) {
  if (card.Files.size() < fileCount) card.Files.resize(fileCount);
  for (std::uint16_t i = 0; i < fileCount; ++i) {
    if (card.Files[i].size() < slotsPerFile) card.Files[i].resize(slotsPerFile);
  }
  // Oldest first, so a later frame replaces the earlier one in its slot: with 3 files of 4 slots,
  // frame 12 overwrites frame 0.
  for (std::int64_t k = 0; k < written; ++k) {
    const auto [file, slot] = RecordedAt(fileCount, slotsPerFile, k);
    card.Files[static_cast<std::size_t>(file)][slot] = firstSecond + static_cast<int>(k);
  }
}

bool WriteCard(const std::string& folder, const Card& card) {
  // One small picture serves every slot: the stamps tell the frames apart.
  const std::vector<std::uint8_t> jpeg = writer::EncodeJpeg(writer::DrawScene(64, 48, 0));
  for (std::size_t i = 0; i < card.Files.size(); ++i) {
    const CardFile& file = card.Files[i];
    const bool written = writer::WriteDataFile(
        writer::DataFilePath(folder, static_cast<int>(i)), static_cast<std::uint32_t>(file.size()),
        [&](std::uint32_t slot) {
          writer::SlotSpec content;
          if (!file[slot]) {
            content.Raw = std::vector<std::uint8_t>{};
            return content;
          }
          content.Stamp = StampOfSecond(*file[slot]);
          content.Jpeg = jpeg;
          // A slot without a frame has returned already, so marking it damaged changes nothing.
          if (card.Damaged.contains({static_cast<int>(i), slot})) content.Magic = 0x1234;
          return content;
        });
    if (!written) return false;
  }
  // A card without an index still counts as written.
  return !card.Index || writer::WriteIndex(folder, *card.Index);
}

}  // namespace kesto::testing
