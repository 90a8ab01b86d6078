// The snapshot folder's place: the start folder's "capture" where that is
// harmless, else the user's Pictures.
#include "player/snapshot_folder.h"

#include <algorithm>
#include <cctype>

#include "os/own_program.h"
#include "os/file.h"
#include "recording/recording_set.h"

namespace kesto::player {
namespace {

bool EndsWithIgnoringCase(const std::string& text, const std::string& end) {
  if (text.size() < end.size()) return false;
  return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

// The folder with links, "." and ".." resolved where it exists, so that two
// names of one folder compare equal.
std::string Resolved(const std::string& folder) {
  auto real = os::RealPath(folder);
  std::string path = real.Ok() ? *real : folder;
  while (path.size() > 1 && os::IsSeparator(path.back())) path.pop_back();
  return path;
}

bool SameFolder(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return Resolved(a) == Resolved(b);
}

}  // namespace

std::string WithSeparator(std::string path) {
  if (path.empty() || !os::IsSeparator(path.back())) path += '/';
  return path;
}

bool HoldsRecording(const std::string& folder) {
  const std::string index = recording::IndexFileName;
  for (const std::string& name : os::FolderEntries(folder)) {
    if (name.size() == index.size() && EndsWithIgnoringCase(name, index)) return true;
    if (name.size() > 4 && EndsWithIgnoringCase(name, ".tag")) return true;
  }
  return false;
}

std::string SnapshotFolderFor(const SnapshotPlaces& places) {
  const std::string start = WithSeparator(places.StartFolder);
  const std::string capture = start + "capture/";
  // Where "capture" is already, it is what takes the pictures; else the
  // start folder, which would get it.
  const std::string written = os::IsDirectory(capture) ? capture : start;
  const bool harmless = !places.StartFolder.empty() && !HoldsRecording(start) &&
                        !SameFolder(start, places.ProgramFolder) && os::FolderWritable(written);
  if (harmless) return capture;
  return WithSeparator(places.PicturesFolder) + "Kesto-Player/capture/";
}

}  // namespace kesto::player
