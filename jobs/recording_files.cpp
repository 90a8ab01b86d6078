// The identity of a recording's files; see recording_files.h.
#include "jobs/recording_files.h"

#include <algorithm>

#include "os/file.h"
#include "recording/slot.h"

namespace kesto::jobs {
namespace {

// SampledSlots header blocks spread evenly over the data file, from its
// first slot to its last, appended to sample; false when one cannot be read.
bool SampleHeaders(const os::FileHandle& file, std::vector<std::uint8_t>& sample) {
  const auto length = file.Length();
  if (!length) return false;
  // Rounded up, so a last slot that is cut short counts too, and every slot's offset lies below
  // the file's length.
  const std::uint64_t slots = (*length + recording::SlotBytes - 1) / recording::SlotBytes;
  const std::uint64_t taken = std::min(slots, SampledSlots);
  for (std::uint64_t k = 0; k < taken; ++k) {
    // With 1000 slots and 64 taken, k = 0 gives slot 0, k = 1 gives 999 / 63 = 15 and k = 63 gives
    // 999, the last. A file of 64 slots or fewer has each one read, which also keeps a single slot
    // from dividing by zero.
    const std::uint64_t slot = taken == slots ? k : k * (slots - 1) / (taken - 1);
    const std::uint64_t offset = slot * recording::SlotBytes;
    // A file that ends inside its last header block gives only the bytes it has, at least one.
    const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(recording::SlotHeaderBlockBytes, *length - offset));
    sample.resize(sample.size() + bytes);
    // The bytes go into the tail just added. After a failure that tail is meaningless, and FilesOf
    // drops the whole sample.
    if (!file.ReadExactly(sample.data() + sample.size() - bytes, bytes, offset)) return false;
  }
  return true;
}

// Lowest byte first whatever the machine's own order: 0x1234 in 4 bytes is 34 12 00 00.
void Fixed(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

std::optional<RecordingFiles> FilesOf(const recording::RecordingSet& set, recording::OpenResult opened) {
  RecordingFiles files;
  files.Opened = opened;
  // Opened any other way, the set leaves IndexBytes at zeros and Identities holds the data files
  // alone.
  if (files.Opened == recording::OpenIndexed) {
    const auto path = os::FindEntryIgnoringCase(recording::FolderOf(set.Path()), recording::IndexFileName);
    if (!path) return std::nullopt;
    const auto index = os::FileHandle::OpenRegularReadOnly(*path);
    // Taken from the same open handle as the bytes, so both describe one file even if the path is
    // replaced meanwhile.
    const auto identity = os::IdentityOf(index);
    if (!identity || !index.ReadExactly(files.IndexBytes.data(), files.IndexBytes.size(), 0)) return std::nullopt;
    files.Identities.push_back(*identity);
  }
  std::vector<std::uint8_t> sample;
  for (int i = 0; i < set.Index().FileCount && i < recording::MaxDataFiles; ++i) {
    const os::FileHandle& data = set.DataFile(i);
    const auto identity = os::IdentityOf(data);
    if (!identity || !SampleHeaders(data, sample)) return std::nullopt;
    files.Identities.push_back(*identity);
    files.DataPaths.push_back(set.DataFilePath(i));
  }
  // One digest covers the samples of all data files, joined in file order.
  const auto digest = os::Sha256Of(sample);
  if (!digest.Ok()) return std::nullopt;
  files.SampledHeaders = *digest;
  return files;
}

std::vector<std::uint8_t> IdentityBytes(const RecordingFiles& files) {
  // The notes' key is a digest of these bytes, so a change to their order or widths gives every
  // recording another key, and notes already kept are no longer found.
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(files.Opened));
  out.push_back(static_cast<std::uint8_t>(files.DataPaths.size()));
  for (const std::string& path : files.DataPaths) {
    // The length before each path keeps the paths "ab", "c" apart from "a", "bc".
    Fixed(out, path.size(), 4);
    out.insert(out.end(), path.begin(), path.end());
  }
  out.push_back(static_cast<std::uint8_t>(files.Identities.size()));
  for (const os::FileIdentity& file : files.Identities) {
    Fixed(out, file.Device, 8);
    Fixed(out, file.Inode, 8);
    Fixed(out, file.Size, 8);
    Fixed(out, static_cast<std::uint64_t>(file.ModifiedSeconds), 8);
    Fixed(out, static_cast<std::uint64_t>(file.ModifiedNanoseconds), 8);
    Fixed(out, static_cast<std::uint64_t>(file.ChangedSeconds), 8);
    Fixed(out, static_cast<std::uint64_t>(file.ChangedNanoseconds), 8);
  }
  out.insert(out.end(), files.IndexBytes.begin(), files.IndexBytes.end());
  out.insert(out.end(), files.SampledHeaders.begin(), files.SampledHeaders.end());
  return out;
}

}  // namespace kesto::jobs
