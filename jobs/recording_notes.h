// What the user keeps about a recording between runs, in the user's data
// folder ($XDG_DATA_HOME/kesto-player/, else ~/.local/share/kesto-player/;
// on Windows the application data folder's Kesto-Player), never beside the
// recording: the bookmarks with their notes, and the record of what was
// made from it (snapshots, saved views, exports) with each file's SHA-256,
// for a report of the evidence.
//
// A recording's notes are one JSON file filed under its files' identity
// (jobs/recording_files.h), the same as the activity scans are: another
// recording, or these files rewritten, sees none of them. The file is
// written whole under a temporary name and renamed over the old one, so a
// run killed while saving leaves the notes as they were. A data folder that
// is a link, or lies in one, is neither read nor written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/recording_files.h"
#include "os/result.h"
#include "os/sha256.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

struct Bookmark {
  std::int32_t Frame = 0;  // in the recording's own numbering
  std::string Stamp;       // the frame's stamp as read, "YYYY-MM-DD HH:MM:SS"
  std::string Note;
  std::int64_t CreatedSeconds = 0;  // since 1970, UTC

  bool operator==(const Bookmark&) const = default;
};

// A file the window wrote from the recording.
struct MadeOutput {
  std::string Kind;  // "snapshot", "view", "export", "extract"
  std::string Path;
  std::int32_t From = 0;  // the frames it shows, first to last
  std::int32_t To = 0;
  std::string Sha256;  // of the bytes written, 64 lower-case hex digits
  std::int64_t WrittenSeconds = 0;

  bool operator==(const MadeOutput&) const = default;
};

struct RecordingNotes {
  std::vector<Bookmark> Bookmarks;  // in frame order, one per frame
  std::vector<MadeOutput> Outputs;  // in the order they were written
};

// Adds or replaces the bookmark of its frame, keeping frame order.
void PutBookmark(std::vector<Bookmark>& bookmarks, Bookmark bookmark);
// Removes the bookmark of frame; false when there was none.
bool RemoveBookmark(std::vector<Bookmark>& bookmarks, std::int32_t frame);

// The bookmarks as a JSON document of their own, to give to someone else or
// to keep; and read back, failing with the reason (not JSON, a bookmark
// without a frame ...). Frames repeated keep the last.
std::string BookmarksJson(const std::vector<Bookmark>& bookmarks);
os::Result<std::vector<Bookmark>> BookmarksFromJson(std::string_view text);

std::string HexOf(const os::Sha256Digest& digest);

// The SHA-256 of the file at path, read whole: for a file the program has
// just written, hashed from what reached the disk. Fails, saying why, when
// it cannot be read or is larger than maxBytes (then it is not read).
os::Result<os::Sha256Digest> DigestOfFile(const std::string& path, std::size_t maxBytes);
inline constexpr std::size_t MostDigestedBytes = 256u << 20;

// A bookmark at frame, its stamp read from the frame's slot, created now;
// fails, saying why, for a frame outside 0 to total - 1 or one whose slot
// holds no readable frame header (nothing there to come back to).
os::Result<Bookmark> MakeBookmark(recording::FrameReader& reader, std::int32_t total, std::int64_t frame,
                                  std::string note);

class NotesStore {
 public:
  // The largest notes file read: far more than people write.
  static constexpr std::size_t MaxFileBytes = 64u << 20;

  // A store in folder (ending in '/'), made when first saved into.
  explicit NotesStore(std::string folder) : folder_(std::move(folder)) {}
  // The user's own; nothing when the environment names no data folder.
  static std::optional<NotesStore> OfUser();

  const std::string& Folder() const { return folder_; }
  // Where the notes of files are kept.
  std::string PathOf(const RecordingFiles& files) const;

  // The notes kept for files; none yet is empty notes. Fails, saying why,
  // when the folder is a link or the file is damaged: then nothing should
  // be saved over it unasked.
  os::Result<RecordingNotes> Load(const RecordingFiles& files) const;
  // Keeps notes for files, replacing what was kept; fails, saying why.
  os::Status Save(const RecordingFiles& files, const RecordingNotes& notes) const;

  // Loads, lets change alter the notes, and saves them.
  template <typename Change>
  os::Status Update(const RecordingFiles& files, Change change) const {
    auto notes = Load(files);
    if (!notes.Ok()) return notes.AsStatus();
    change(*notes);
    return Save(files, *notes);
  }

 private:
  std::string folder_;
};

}  // namespace kesto::jobs
