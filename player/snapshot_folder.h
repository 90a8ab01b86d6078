// Where snapshots go when the user has chosen no folder: "capture" under
// the folder the program was started in, unless that would put them on a
// recorder's card, among the program's own files, or where nothing can be
// written; then a folder of the program's in the user's Pictures.
#pragma once

#include <string>

namespace kesto::player {

// The folders the choice depends on, as the window's system names them.
struct SnapshotPlaces {
  std::string StartFolder;     // the program was started in
  std::string ProgramFolder;   // holds the program itself
  std::string PicturesFolder;  // the user's Pictures
};

// The snapshot folder, ending in '/'. Nothing is made or written.
std::string SnapshotFolderFor(const SnapshotPlaces& places);

// True when folder holds a recording: an "index.cfg" or a ".tag" file, in
// any letter case.
bool HoldsRecording(const std::string& folder);

// path with a '/' at its end, as the player keeps folders.
std::string WithSeparator(std::string path);

}  // namespace kesto::player
