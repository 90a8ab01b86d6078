/*
 * Turns a flat run of bytes into a recording folder on disk, and a folder description back into
 * bytes. Decode reads the fields through Reader, which cannot fail, so any input gives a
 * description; WriteRecording puts that description into the scratch folder and picks the path to
 * open. Encode is the inverse and has to write the fields in the order Decode reads them.
 * WriteRecording deletes nothing, so ScratchFolder::Clear must run between inputs or files of the
 * previous one stay beside the new ones.
 */
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "recording/recording_set.h"
#include "recording/slot.h"

namespace kesto::fuzz {
namespace {

namespace fs = std::filesystem;

constexpr std::uint8_t FileCountMask = 0x07;
constexpr std::uint8_t NoIndexBit = 0x08;
constexpr int OpenTargetShift = 4;
constexpr std::uint8_t UpperCaseBit = 0x40;

// Reads the input front to back; past its end every value is 0 and every
// byte run is cut short.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool AtEnd() const { return at_ >= size_; }
  std::uint8_t U8() { return AtEnd() ? 0 : data_[at_++]; }
  std::uint16_t U16() {
    // The low byte needs its own statement: the operands of | have no fixed evaluation order, so
    // two U8() calls in one expression could swap the bytes.
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
  }
  std::vector<std::uint8_t> Bytes(std::size_t count) {
    // Asked for 500 bytes with 20 left, this gives 20 and leaves the reader at its end.
    const std::size_t n = std::min(count, size_ - std::min(at_, size_));
    std::vector<std::uint8_t> bytes(data_ + at_, data_ + at_ + n);
    at_ += n;
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void PutU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::string Upper(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return name;
}

bool WriteIndexFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the state returned
  // below.
  out.close();
  return static_cast<bool>(out);
}

// Sets the length first (a hole), then writes the pieces into it, so a file
// of thousands of slots costs only the bytes the input gave.
bool WriteDataFile(const std::string& path, const DataFileSpec& layout) {
  {
    // The inner scope closes this stream before resize_file changes the file by its path.
    std::ofstream create(path, std::ios::binary | std::ios::trunc);
    if (!create) return false;
  }
  std::error_code error;
  // With the 32768-byte slots, 2 slots and 100 extra bytes give a file of 65636 bytes.
  fs::resize_file(path, recording::SlotOffset(layout.LengthSlots) + layout.ExtraBytes, error);
  if (error) return false;
  // Opening with in and out keeps the length just set; out alone would truncate the file to
  // nothing.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const FilePiece& piece : layout.Pieces) {
    // Pieces are written in list order, so where two overlap the later one wins. A failed seek or
    // write leaves the stream failed, which is why one test after close is enough.
    out.seekp(static_cast<std::streamoff>(recording::SlotOffset(piece.Slot)));
    out.write(reinterpret_cast<const char*>(piece.Bytes.data()), static_cast<std::streamsize>(piece.Bytes.size()));
  }
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

RecordingInput RecordingInput::Decode(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  RecordingInput input;
  // A control byte of 0x5A means two data files, no index file, the first data file opened and
  // upper case names. Bit 7 is ignored.
  const std::uint8_t control = in.U8();
  const int files = std::min<int>(control & FileCountMask, recording::MaxDataFiles);
  input.HasIndex = (control & NoIndexBit) == 0;
  input.Open = static_cast<OpenTarget>((control >> OpenTargetShift) & 0x03);
  input.UpperCaseNames = (control & UpperCaseBit) != 0;
  // A length byte of 200 takes 64 index bytes; the rest are not skipped but read as the fields of
  // the data files.
  input.Index = in.Bytes(std::min<std::size_t>(in.U8(), recording::RecordingIndexBytes));
  for (int i = 0; i < files; ++i) {
    DataFileSpec file;
    file.LengthSlots = in.U16();
    file.ExtraBytes = in.U16();
    const int pieces = in.U8();
    // Stopping at the end keeps a piece count of 255 in a short input from adding empty pieces.
    // The data files themselves are still added, with length 0.
    for (int p = 0; p < pieces && !in.AtEnd(); ++p) {
      FilePiece piece;
      piece.Slot = in.U16();
      piece.Bytes = in.Bytes(in.U16());
      file.Pieces.push_back(std::move(piece));
    }
    input.DataFiles.push_back(std::move(file));
  }
  return input;
}

// Applies the limits Decode has, so a description within them comes back unchanged and anything
// beyond them is dropped silently.
std::vector<std::uint8_t> RecordingInput::Encode() const {
  std::vector<std::uint8_t> out;
  const auto files = static_cast<std::uint8_t>(std::min<std::size_t>(DataFiles.size(), recording::MaxDataFiles));
  out.push_back(static_cast<std::uint8_t>(files | (HasIndex ? 0 : NoIndexBit) |
                                          (static_cast<std::uint8_t>(Open) << OpenTargetShift) |
                                          (UpperCaseNames ? UpperCaseBit : 0)));
  const std::size_t indexBytes = std::min(Index.size(), recording::RecordingIndexBytes);
  out.push_back(static_cast<std::uint8_t>(indexBytes));
  out.insert(out.end(), Index.begin(), Index.begin() + static_cast<std::ptrdiff_t>(indexBytes));
  for (std::size_t i = 0; i < files; ++i) {
    const DataFileSpec& file = DataFiles[i];
    PutU16(out, file.LengthSlots);
    PutU16(out, file.ExtraBytes);
    const std::size_t pieces = std::min<std::size_t>(file.Pieces.size(), 255);
    out.push_back(static_cast<std::uint8_t>(pieces));
    for (std::size_t p = 0; p < pieces; ++p) {
      const FilePiece& piece = file.Pieces[p];
      // The length written must be the number of bytes appended, or Decode would read every later
      // field from the wrong place.
      const std::size_t length = std::min<std::size_t>(piece.Bytes.size(), 0xFFFF);
      PutU16(out, piece.Slot);
      PutU16(out, static_cast<std::uint16_t>(length));
      out.insert(out.end(), piece.Bytes.begin(), piece.Bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
  }
  return out;
}

ScratchFolder::ScratchFolder() {
  try {
    folder_.emplace();
  } catch (const std::runtime_error&) {
    return;  // Path() stays empty
  }
  std::error_code error;
  fs::create_directory(folder_->Path() + "rec/", error);
  // Set last, so a failure at either step leaves Path() empty. Callers must test it first, as
  // RecordingFolder() would otherwise be a relative "rec/".
  if (!error) path_ = folder_->Path();
}

void ScratchFolder::Clear() const {
  std::error_code ignored;
  // Only the entries go; the folder itself must stay, because WriteRecording does not create it.
  for (const auto& entry : fs::directory_iterator(RecordingFolder(), ignored)) fs::remove_all(entry.path(), ignored);
  fs::remove(TempPicturePath(), ignored);
}

bool WriteRecording(const RecordingInput& input, const ScratchFolder& scratch, std::string* openPath) {
  const std::string folder = scratch.RecordingFolder();
  auto name = [&](const std::string& plain) { return folder + (input.UpperCaseNames ? Upper(plain) : plain); };
  if (input.HasIndex && !WriteIndexFile(name(recording::IndexFileName), input.Index)) return false;
  for (std::size_t i = 0; i < input.DataFiles.size() && i < recording::MaxDataFiles; ++i) {
    if (!WriteDataFile(name(recording::DataFileNames[i]), input.DataFiles[i])) return false;
  }
  // The path need not exist: "clip.avi" is not written here, and a data file is missing when the
  // input lists too few.
  switch (input.Open) {
    case OpenTarget::Folder: *openPath = folder; break;
    case OpenTarget::FirstDataFile: *openPath = name(recording::DataFileNames[0]); break;
    case OpenTarget::SecondDataFile: *openPath = name(recording::DataFileNames[1]); break;
    case OpenTarget::OtherFile: *openPath = folder + "clip.avi"; break;
  }
  return true;
}

}  // namespace kesto::fuzz
