/*
 * Turns a picked path into an open recording: it finds the folder, checks the index there and
 * opens the data files the index names, or failing that opens a picked ".tag" file alone.
 * RecordingSet::Open drives this, with RecordingIndex parsing and judging the index bytes and
 * OpenAlone as the fallback. Reasons gathered on the way stay in the set, and WhyNothing makes one
 * message of them when nothing opened.
 */
#include "recording/recording_set.h"

#include <algorithm>
#include <limits>

#include "recording/little_endian.h"
#include "recording/slot.h"

namespace kesto::recording {
namespace {

constexpr std::int64_t MaxFrames = std::numeric_limits<std::int32_t>::max();

// The dot must come after the last separator, so the folder's dot in "rec.tag/frame" does not
// count. "CLIP.TAG" passes because case is ignored.
bool HasTagExtension(const std::string& path) {
  const auto slash = os::LastSeparator(path);
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return os::SameIgnoringAsciiCase(std::string_view(path).substr(dot), ".tag");
}

// The entry of folder named name in any letter case, or that name.
std::string FindInFolder(const std::string& folder, const std::string& name) {
  return os::FindEntryIgnoringCase(folder, name).value_or(folder + name);
}

// "PATH: cannot read it: REASON" for a file the set needed.
std::string CannotRead(const std::string& path) {
  return path + ": cannot read it: " + os::WhyUnreadable(path).value_or("not a regular file");
}

}  // namespace

// Reads as far as byte 63, so the caller must supply all 64. Values are taken as they stand;
// WhyUnusable judges them.
RecordingIndex RecordingIndex::Parse(const std::uint8_t* bytes) {
  RecordingIndex r;
  r.CurrentFile = Le16(bytes + 28);
  r.WritePosition = Le32(bytes + 32);
  for (int i = 0; i < MaxDataFiles; ++i) r.SlotCount[static_cast<std::size_t>(i)] = Le32(bytes + 40 + 4 * i);
  r.FileCount = Le16(bytes + 60);
  r.FilledCount = Le16(bytes + 62);
  return r;
}

// Unwrapped, the files before the current one count in full and the current one up to the write
// position: with 100 slots per file, current file 2 and write position 30, that is 100 + 100 + 30
// = 230. Wrapped, four such files give 400 - 6 = 394. The sum is 64-bit so that WhyUnusable can
// compare it with the frame limit before Open narrows it.
std::int64_t RecordingIndex::FrameTotal() const {
  std::int64_t total = 0;
  if (Wrapped()) {
    // Only files of the set hold frames; the six slots around the write
    // position are never offered.
    for (int i = 0; i < FileCount && i < MaxDataFiles; ++i) total += SlotCount[static_cast<std::size_t>(i)];
    return total - 6;
  }
  for (int i = 0; i < CurrentFile && i < MaxDataFiles; ++i) total += SlotCount[static_cast<std::size_t>(i)];
  return total + WritePosition;
}

std::string RecordingIndex::WhyUnusable() const {
  if (FileCount == 0 || FileCount > MaxDataFiles) {
    return "it gives " + std::to_string(FileCount) + " data files, not 1 to " + std::to_string(MaxDataFiles);
  }
  if (CurrentFile >= FileCount) {
    return "its current file " + std::to_string(CurrentFile) + " is not one of its " + std::to_string(FileCount) +
           " data files";
  }
  for (int i = 0; i < MaxDataFiles; ++i) {
    const auto count = SlotCount[static_cast<std::size_t>(i)];
    if (count > MaxSlotsPerFile) {
      return "it gives " + std::string(DataFileNames[static_cast<std::size_t>(i)]) + " " + std::to_string(count) +
             " slots, more than " + std::to_string(MaxSlotsPerFile);
    }
  }
  // The slot counts have passed by now and add up to at most 4 * 131072, so only a huge write
  // position in an unwrapped ring can exceed the limit.
  if (FrameTotal() > MaxFrames) return "its frames number more than " + std::to_string(MaxFrames);
  return {};
}

std::string DataFilePath(const std::string& folder, int n) {
  return folder + DataFileNames[static_cast<std::size_t>(n)];
}

// The index test asks only whether its path is taken, so a folder with an unusable index still
// gives 0.
int DataFilesWithoutIndex(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (os::PathTaken(FindInFolder(folder, IndexFileName))) return 0;
  int files = 0;
  for (const char* name : DataFileNames) {
    if (FileHandle::OpenRegularReadOnly(FindInFolder(folder, name)).IsOpen()) ++files;
  }
  return files;
}

// The folder "/rec/card" gives "/rec/card/", "/rec/record_1.tag" gives "/rec/", and a bare
// "record_1.tag" gives "./". The result ends in a separator because callers append file names
// directly.
std::string FolderOf(const std::string& path) {
  if (!path.empty() && !os::IsSeparator(path.back()) && os::IsDirectory(path)) return path + "/";
  const auto slash = os::LastSeparator(path);
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

OpenResult RecordingSet::Open(const std::string& path) {
  indexFile_.Close();
  for (auto& file : dataFiles_) file.Close();
  totalFrames_ = 0;
  path_ = path;
  whyIncomplete_.clear();
  missing_.clear();
  present_.clear();
  whyAlone_.clear();
  whyUnknown_.clear();

  const std::string folder = FolderOf(path);
  for (int i = 0; i < MaxDataFiles; ++i) dataPaths_[static_cast<std::size_t>(i)] = recording::DataFilePath(folder, i);
  const std::string indexPath = FindInFolder(folder, IndexFileName);
  const bool indexPresent = os::PathTaken(indexPath);
  indexFile_ = FileHandle::OpenRegularReadOnly(indexPath);
  if (!indexFile_.IsOpen()) whyIncomplete_ = CannotRead(indexPath);
  if (indexFile_.IsOpen()) {
    std::uint8_t bytes[RecordingIndexBytes];
    const bool read = indexFile_.ReadExactly(bytes, sizeof bytes, 0);
    const RecordingIndex candidate = read ? RecordingIndex::Parse(bytes) : RecordingIndex{};
    const std::string unusable = read ? candidate.WhyUnusable() : "cannot read its first 64 bytes";
    if (unusable.empty()) {
      index_ = candidate;
      // The cast keeps the value, as WhyUnusable has refused totals above the 32-bit limit.
      totalFrames_ = static_cast<std::int32_t>(index_.FrameTotal());
      // Every file the index names, looked up once, also past the first
      // that does not open, so that a message can name all that are missing.
      std::array<std::string, MaxDataFiles> found;
      for (int i = 0; i < index_.FileCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        found[n] = FindInFolder(folder, DataFileNames[n]);
        if (os::PathTaken(found[n])) {
          present_.push_back(found[n]);
        } else {
          missing_.emplace_back(DataFileNames[n]);
        }
      }
      bool complete = true;
      for (int i = 0; i < index_.FileCount; ++i) {
        const auto n = static_cast<std::size_t>(i);
        dataPaths_[n] = found[n];
        dataFiles_[n] = FileHandle::OpenRegularReadOnly(dataPaths_[n]);
        if (!dataFiles_[n].IsOpen()) {
          // Names the first file that fails. The reason is kept even when the picked file then
          // opens alone, so a caller can still say why the set was not used.
          whyIncomplete_ = CannotRead(dataPaths_[n]);
          complete = false;
          break;
        }
      }
      if (complete) return OpenIndexed;
    } else {
      // An index outside the format is no index at all.
      whyIncomplete_ = indexPath + ": not a usable index: " + unusable;
      indexFile_.Close();
    }
  }

  const OpenResult result = HasTagExtension(path) ? OpenAlone(path) : OpenUnknown;
  if (result == OpenUnknown) whyUnknown_ = WhyNothing(path, indexPresent);
  return result;
}

// Rewrites index_ as one file that has not wrapped (0 filled of 1), over whatever a usable index
// left there. The slot count is the file length divided by the slot size in its first header:
// 1,000,000 bytes at 32768 give 30, and the partial slot at the end is dropped.
OpenResult RecordingSet::OpenAlone(const std::string& path) {
  index_.FilledCount = 0;
  index_.FileCount = 1;
  index_.CurrentFile = 0;
  dataPaths_[0] = path;
  FileHandle& file = dataFiles_[0];
  file = FileHandle::OpenRegularReadOnly(path);
  const auto length = file.Length();
  std::uint8_t bytes[SlotHeaderBytes];
  if (!length || !file.ReadExactly(bytes, sizeof bytes, 0)) {
    whyAlone_ = !file.IsOpen() ? "not a regular file" : "shorter than a slot header";
    return OpenUnknown;
  }
  const SlotHeader first = SlotHeader::Parse(bytes);
  // Refused here because the slot size is the divisor below.
  if (first.SlotSize == 0) {
    whyAlone_ = "its first slot header gives a slot size of 0";
    return OpenUnknown;
  }
  // A tiny slot size would count every byte as a frame; a data file holds
  // no more slots than an index may give it.
  const std::uint64_t slots = std::min<std::uint64_t>(*length / first.SlotSize, MaxSlotsPerFile);
  index_.SlotCount[0] = static_cast<std::uint32_t>(slots);
  totalFrames_ = static_cast<std::int32_t>(slots);
  index_.WritePosition = 1;
  return OpenSingleFile;
}

std::string RecordingSet::MissingNames() const {
  std::string names;
  for (const std::string& name : missing_) names += (names.empty() ? "" : ", ") + name;
  return names;
}

// The order decides which reason wins: missing data files, then an unreadable path, then an index
// or data file that would not serve, and last what the path itself lacks. An absent index is left
// out of whySet so that the closer wording at the end is reached.
std::string RecordingSet::WhyNothing(const std::string& path, bool indexPresent) const {
  if (!missing_.empty()) return "missing " + MissingNames();
  if (const auto why = os::WhyUnreadable(path)) return "cannot read it: " + *why;
  // The index, or a data file it names, that is there but would not serve.
  const std::string whySet = indexPresent ? whyIncomplete_ : std::string();
  if (!whySet.empty()) return whyAlone_.empty() ? whySet : whySet + "; on its own: " + whyAlone_;
  if (os::IsDirectory(path)) return std::string("not a recording: no ") + IndexFileName + " in it";
  if (!whyAlone_.empty()) return "not a recording: " + whyAlone_;
  return std::string("not a recording: no ") + IndexFileName + " beside it, and not a .tag file";
}

// Opens the path again in a set of its own, leaving any set the caller holds untouched.
std::string WhyNoRecording(const std::string& path) {
  RecordingSet set;
  set.Open(path);
  return set.WhyUnknown().empty() ? std::string("not a recording") : set.WhyUnknown();
}

}  // namespace kesto::recording
