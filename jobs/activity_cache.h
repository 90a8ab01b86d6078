// Activity scans kept between runs in the user's cache folder
// ($XDG_CACHE_HOME/kesto-player/, else ~/.cache/kesto-player/), never beside
// the recording: a second look at the same footage answers at once.
//
// A scan is filed under a key made of the identity (device, inode, size,
// modification and change time) of the recording's index.cfg and each data
// file it reads, the index's 64 bytes, a SHA-256 of 64 slot header blocks
// spread evenly over each data file, the analysis's version and the stretch
// scanned; a change to any file, or a new analysis, finds nothing. The
// identities alone are not enough: a card's file system keeps no change
// time, a copy keeps its times, and a file system may give a new file the
// inode of a removed one, so another recording copied to the same path
// could otherwise pass for the one scanned.
//
// Each file is written whole under a temporary name and then renamed; one
// that is damaged, written by anything else, under another key, or larger
// than a scan of the stretch can be (that one not even read) is ignored
// and written anew. After each store the folder's scans are pruned, oldest
// first, to MaxBytes. A cache folder that is a link, or lies in one, is
// neither read nor written (os::RefuseLinkedCacheFolder).
//
// A file: "KESTOACT", its key, the scan (frames' stamps and states, the
// change maps as their non-zero words, the skipped frames with their
// reasons), and an FNV-1a checksum of all before it; numbers little-endian.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/activity_job.h"
#include "jobs/recording_files.h"
#include "os/file_identity.h"
#include "os/sha256.h"
#include "os/result.h"
#include "recording/frame_bounds.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

class ActivityCache {
 public:
  static constexpr std::uint64_t DefaultMaxBytes = 64ull << 20;

  // A cache in folder (ending in '/'), made when first stored into.
  explicit ActivityCache(std::string folder, std::uint64_t maxBytes = DefaultMaxBytes)
      : folder_(std::move(folder)), maxBytes_(maxBytes) {}
  // The user's own: under $XDG_CACHE_HOME or ~/.cache; nothing when the
  // environment names neither.
  static std::optional<ActivityCache> OfUser();

  const std::string& Folder() const { return folder_; }

  // What a scan is filed under of the open recording's files, as they are
  // now: what it was opened as, the data files' paths, the identity of
  // index.cfg (when indexed) and of each data file, the index's bytes, the
  // digest of the sampled slot headers.
  using Files = RecordingFiles;
  // Nothing when a file cannot be read or its identity had.
  static std::optional<Files> FilesOf(const recording::ReadableRecording& recording);

  // The scan of span kept for the open recording, when its files are the
  // same as then; nothing otherwise.
  std::optional<ActivityScan> Load(const recording::ReadableRecording& recording, recording::FrameSpan span) const;
  std::optional<ActivityScan> Load(const Files& files, recording::FrameSpan span) const;
  // Keeps a finished scan (a stopped one is refused) of the open recording,
  // then prunes. Fails, saying why, when the folder or the file cannot be
  // written; a failure costs only the next run's time.
  os::Status Store(const recording::ReadableRecording& recording, const ActivityScan& scan) const;
  os::Status Store(const Files& files, const ActivityScan& scan) const;

 private:
  std::string folder_;
  std::uint64_t maxBytes_;
};

}  // namespace kesto::jobs
