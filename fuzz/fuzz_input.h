// How one fuzz input describes a recording folder, and the scratch folder the
// folder is written into.
//
// A data file is mostly zeros around a few slots, so the input lists only
// the pieces that matter and the files are written sparse: the fuzzer spends
// its bytes on headers, JPEG data and index fields, not on padding.
//
// Layout, all numbers little-endian; an input that ends early simply ends
// the description there:
//   u8  control: bits 0-2 data files written (above 4 means 4),
//                bit 3 no index file, bits 4-5 what is opened (the folder,
//                "record_0.tag", "record_1.tag", "clip.avi"), bit 6 file names
//                written in upper case
//   u8  index length (64 or more means 64), then that many index bytes
//   per data file:
//     u16 length in slots, u16 extra bytes  (the file's length before pieces)
//     u8  piece count, then per piece: u16 slot, u16 length, the bytes
//         (a piece starts at slot * 32768 and may run past the file's end)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace kesto::fuzz {

enum class OpenTarget : std::uint8_t { Folder = 0, FirstDataFile = 1, SecondDataFile = 2, OtherFile = 3 };

struct FilePiece {
  std::uint16_t Slot = 0;
  std::vector<std::uint8_t> Bytes;
};

struct DataFileSpec {
  std::uint16_t LengthSlots = 0;
  std::uint16_t ExtraBytes = 0;
  std::vector<FilePiece> Pieces;
};

struct RecordingInput {
  bool HasIndex = true;
  bool UpperCaseNames = false;
  OpenTarget Open = OpenTarget::FirstDataFile;
  std::vector<std::uint8_t> Index;    // at most 64 bytes
  std::vector<DataFileSpec> DataFiles;  // at most 4

  static RecordingInput Decode(const std::uint8_t* data, std::size_t size);
  std::vector<std::uint8_t> Encode() const;
};

// A private folder for one process, the fixture library's temporary folder
// with the recording folder in it: emptied before every input and removed
// when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();

  // Ends in '/'; empty when the folder could not be made.
  const std::string& Path() const { return path_; }
  // Removes every entry of the recording folder and the temporary picture.
  void Clear() const;
  // Where the recording's files go, ending in '/'.
  std::string RecordingFolder() const { return path_ + "rec/"; }
  std::string TempPicturePath() const { return path_ + "tmp.jpg"; }

 private:
  std::optional<testing::TempFolder> folder_;
  std::string path_;
};

// Writes the recording into the scratch folder's recording folder and
// returns the path to open. False when a file could not be written.
bool WriteRecording(const RecordingInput& input, const ScratchFolder& scratch, std::string* openPath);

}  // namespace kesto::fuzz
