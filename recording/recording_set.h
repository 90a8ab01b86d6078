// A recording: the index file "index.cfg" and up to four ring-buffer data
// files "record_0.tag" ... "record_3.tag" in one folder, or a single ".tag"
// file played on its own when the set is incomplete.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "os/file.h"

namespace kesto::recording {

using os::FileHandle;

inline constexpr int MaxDataFiles = 4;
inline constexpr std::size_t RecordingIndexBytes = 64;
// A data file holds at most this many slots (4 GiB).
inline constexpr std::uint32_t MaxSlotsPerFile = 131072;

inline constexpr const char* IndexFileName = "index.cfg";
inline constexpr std::array<const char*, MaxDataFiles> DataFileNames = {
    "record_0.tag", "record_1.tag", "record_2.tag", "record_3.tag"};

// folder + "record_N.tag" for data file n (0 to 3), as the recorder names it.
std::string DataFilePath(const std::string& folder, int n);

// The interpreted fields of the first 64 bytes of "index.cfg".
struct RecordingIndex {
  std::uint16_t CurrentFile = 0;    // data file the recorder is writing
  std::uint32_t WritePosition = 0;  // next slot it writes in that file
  std::array<std::uint32_t, MaxDataFiles> SlotCount{};
  std::uint16_t FileCount = 0;
  std::uint16_t FilledCount = 0;  // at FileCount or above the ring has wrapped

  static RecordingIndex Parse(const std::uint8_t* bytes);  // RecordingIndexBytes long

  bool Wrapped() const { return FilledCount >= FileCount; }
  // True when the fields lie inside the format and the frame total fits the
  // signed 32-bit frame numbers.
  bool Usable() const { return WhyUnusable().empty(); }
  // Which field lies outside, in words; "" for a usable index.
  std::string WhyUnusable() const;
  // Frames the index offers; may be below 1 for an empty or tiny ring.
  std::int64_t FrameTotal() const;
};

enum OpenResult { OpenUnknown = 0, OpenIndexed = 1, OpenSingleFile = 2 };

// The open recording. Files are held open, read-only and unlocked, until the
// next Open or the end of the set.
class RecordingSet {
 public:
  // Opens the recording that path belongs to: any file of a recording folder
  // (or the folder itself) opens the whole set; an incomplete set falls back
  // to the picked ".tag" file alone.
  OpenResult Open(const std::string& path);

  const RecordingIndex& Index() const { return index_; }
  const FileHandle& DataFile(int i) const { return dataFiles_[static_cast<std::size_t>(i)]; }
  std::int32_t TotalFrames() const { return totalFrames_; }
  // The path Open was given.
  const std::string& Path() const { return path_; }
  // The path data file i was opened from (the picked file of a single-file
  // recording), else the recorder's name for it in the folder; for messages.
  const std::string& DataFilePath(int i) const { return dataPaths_[static_cast<std::size_t>(i)]; }

  // Why the last Open found no whole set, for messages: the index or data
  // file that did not open and the system's reason, or an index outside the
  // format; "" after a whole set.
  const std::string& WhyIncomplete() const { return whyIncomplete_; }

  // The recorder's names of the data files a usable index names that are
  // not in its folder at all ("record_3.tag"), every one of them, also those
  // after the first; and the paths of the ones that are there, whether or
  // not they opened. Both empty when the index did not open or is unusable.
  const std::vector<std::string>& MissingDataFiles() const { return missing_; }
  const std::vector<std::string>& PresentDataFiles() const { return present_; }
  // The missing names as a list for a message: "record_2.tag, record_3.tag".
  std::string MissingNames() const;

  // What was wrong with the path when the last Open found no recording, for
  // messages: the data files missing ("missing record_3.tag"), the path or
  // the index unreadable, the index unusable and why, or why the picked
  // ".tag" file is no recording on its own; "" after an Open that opened.
  const std::string& WhyUnknown() const { return whyUnknown_; }

 private:
  OpenResult OpenAlone(const std::string& path);
  // Why there was nothing to open, once Open has found so.
  std::string WhyNothing(const std::string& path, bool indexPresent) const;

  std::string path_;
  std::array<std::string, MaxDataFiles> dataPaths_;
  std::string whyIncomplete_;
  std::vector<std::string> missing_;
  std::vector<std::string> present_;
  std::string whyAlone_;  // why the picked file opened no recording alone
  std::string whyUnknown_;
  FileHandle indexFile_;
  std::array<FileHandle, MaxDataFiles> dataFiles_;
  RecordingIndex index_;
  std::int32_t totalFrames_ = 0;
};

// Why path opens no recording, for messages, as RecordingSet::WhyUnknown
// says it ("cannot read it: Permission denied", "missing record_3.tag",
// "not a recording: no index.cfg in it").
std::string WhyNoRecording(const std::string& path);

// How many of "record_0.tag" to "record_3.tag" the folder of path holds as
// files that open, when it holds no "index.cfg" at all; 0 when it does.
// Such a folder of more than one is played as every frame its files hold,
// not as the picked file alone.
int DataFilesWithoutIndex(const std::string& path);

// The recording's folder for a picked path, ending in '/'.
std::string FolderOf(const std::string& path);

}  // namespace kesto::recording
