// The card folder fixture.
#include "tests/support/card_folder.h"

#include <filesystem>
#include <fstream>

#include "tests/support/frame_slots.h"
#include "tests/support/ring_index.h"
#include "writer/recording_writer.h"

namespace kesto::testing {

bool WriteCardFolder(const std::string& folder, std::uint16_t fileCount, std::uint32_t slotsPerFile) {
  std::error_code error;
  // Creating DCIM makes folder itself on the way, so the index has somewhere to go; folders that
  // already exist are no error.
  std::filesystem::create_directories(folder + "DCIM", error);
  if (error || !writer::WriteIndex(folder, LinearIndex(fileCount, slotsPerFile))) return false;
  for (int file = 0; file < fileCount; ++file) {
    // Frame numbers run on from file to file: with 64 slots each, file 1 starts at frame 64.
    // SceneSlot throws from frame 3600 on, so fileCount times slotsPerFile must not exceed 3600.
    const int first = file * static_cast<int>(slotsPerFile);
    if (!writer::WriteDataFile(writer::DataFilePath(folder, file), slotsPerFile,
                               [first](std::uint32_t slot) { return SceneSlot(first + static_cast<int>(slot)); })) {
      return false;
    }
  }
  std::ofstream(folder + "notes.txt") << "left on the card by the recorder's owner\n";
  std::ofstream(folder + "DCIM/info.txt") << "another device's file\n";
  return std::filesystem::exists(folder + "DCIM/info.txt");
}

}  // namespace kesto::testing
