// Output files: the temporary name, publishing and discarding, alike on
// every system; the calls themselves are in file.h.
#include "os/output_file.h"

#include <algorithm>
#include <vector>

#include "os/own_program.h"

namespace kesto::os {
namespace {

constexpr unsigned UserFileMode = 0666;  // less the umask
constexpr const char* NameTaken = "already exists; not replaced";
// The longest file name the file systems take: 255 bytes on Linux's, 255
// UTF-16 units on NTFS (never more units than a name has UTF-8 bytes).
constexpr std::size_t LongestName = 255;

// "." + name + ".part" + tail, with name cut short at a character's start
// when the whole would be longer than a file name may be: a legal name of
// 249 bytes or more still gets a temporary one.
std::string TemporaryName(const std::string& name, const std::string& tail) {
  const std::size_t room = LongestName - (std::string(".") + ".part" + tail).size();
  std::size_t keep = std::min(name.size(), room);
  // Not inside a UTF-8 character: Windows could not turn half of one into
  // its own characters.
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return "." + name.substr(0, keep) + ".part" + tail;
}

// Names the files that took every temporary name: the first and the last
// few, and how many.
std::string LeftoversInTheWay(const std::vector<std::string>& leftovers) {
  constexpr std::size_t Shown = 3;
  std::string text = "cannot create a file in its folder: leftover temporary files of earlier runs take every name: ";
  for (std::size_t i = 0; i < leftovers.size(); ++i) {
    if (i >= Shown && i + Shown < leftovers.size()) {
      if (i == Shown) text += "..., ";
      continue;
    }
    text += leftovers[i] + (i + 1 < leftovers.size() ? ", " : "");
  }
  return text + " (" + std::to_string(leftovers.size()) +
         " in all); remove them once no run is writing them";
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

Status OutputFile::Create(const std::string& finalPath) {
  Discard();
  finalPath_ = finalPath;
  const auto slash = LastSeparator(finalPath);
  const std::string folder = slash == std::string::npos ? "" : finalPath.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? finalPath : finalPath.substr(slash + 1);
  std::vector<std::string> leftovers;
  for (int attempt = 0; attempt < TemporaryNameAttempts; ++attempt) {
    std::string tail = std::to_string(ProcessId());
    if (attempt > 0) tail += '-' + std::to_string(attempt);
    const std::string candidate = folder + TemporaryName(name, tail);
    auto created = FileHandle::CreateNew(candidate, UserFileMode);
    if (created.Ok()) {
      file_ = std::move(*created);
      tempPath_ = candidate;
      return {};
    }
    if (!PathTaken(candidate)) return Failure{"cannot create a file in its folder: " + created.Error()};
    // A leftover of a run that was killed takes the name: try the next one.
    // It may still be another run's work, so it is never removed here.
    leftovers.push_back(candidate);
  }
  return Failure{LeftoversInTheWay(leftovers)};
}

Status OutputFile::Publish() {
  Status status = file_.CloseWritten();
  if (status.Ok()) {
    const auto renamed = RenameNoReplace(tempPath_, finalPath_);
    if (!renamed.Ok()) status = renamed.AsStatus();
    else if (*renamed == CreateResult::Exists) status = Failure{NameTaken};
  }
  if (status.Ok()) tempPath_.clear();
  Discard();
  return status;
}

Status OutputFile::PublishReplacing() {
  Status status = file_.CloseWritten();
  if (status.Ok()) status = RenameReplacing(tempPath_, finalPath_);
  if (status.Ok()) tempPath_.clear();
  Discard();
  return status;
}

void OutputFile::Discard() {
  file_.Close();
  if (!tempPath_.empty()) (void)RemoveFile(tempPath_);
  tempPath_.clear();
}

Status WriteNewOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file;
  if (Status created = file.Create(path); !created.Ok()) return created;
  if (Status written = file.Write(bytes); !written.Ok()) return written;
  return file.Publish();
}

Status WriteReplacingOutput(const std::string& path, std::span<const std::uint8_t> bytes) {
  OutputFile file;
  if (Status created = file.Create(path); !created.Ok()) return created;
  if (Status written = file.Write(bytes); !written.Ok()) return written;
  return file.PublishReplacing();
}

}  // namespace kesto::os
