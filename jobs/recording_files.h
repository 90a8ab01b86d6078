// What tells one recording's files from every other's, as they are now:
// the identity of index.cfg and of each data file, the index's bytes and a
// digest of slot headers sampled over each data file. What is kept about a
// recording between runs (the activity scans, the bookmarks) is filed
// under it, so another recording, or these files rewritten, finds nothing.
//
// The identities alone are not enough: a card's file system keeps no change
// time, a copy keeps its times, and a file system may give a new file the
// inode of a removed one, so another recording copied to the same path
// could otherwise pass for this one.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "os/file_identity.h"
#include "os/sha256.h"
#include "recording/recording_set.h"

namespace kesto::jobs {

struct RecordingFiles {
  recording::OpenResult Opened = recording::OpenUnknown;
  std::vector<std::string> DataPaths;
  std::vector<os::FileIdentity> Identities;
  std::array<std::uint8_t, recording::RecordingIndexBytes> IndexBytes{};
  os::Sha256Digest SampledHeaders{};
};

// Slot header blocks read from each data file: enough to tell another
// recording, few enough to cost milliseconds on a card.
inline constexpr std::uint64_t SampledSlots = 64;

// Of the open set, opened as opened says; nothing when a file cannot be
// read or its identity had.
std::optional<RecordingFiles> FilesOf(const recording::RecordingSet& set, recording::OpenResult opened);

// The files as bytes, little-endian, in a fixed order: what they open as,
// the data files' paths, the identities, the index's bytes, the digest.
std::vector<std::uint8_t> IdentityBytes(const RecordingFiles& files);

}  // namespace kesto::jobs
