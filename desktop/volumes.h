// The mounted volumes a clock file can be written to: where a card reader's
// card shows up.
#pragma once

#include <QString>
#include <vector>

namespace kesto::desktop {

struct Volume {
  QString RootPath;  // as the system writes it: "/media/user/CARD", "e:\"
  bool Removable = false;
  bool ReadOnly = false;  // a card with its write-protect switch on, say
};

// The mounted, ready volumes on real file systems a clock file may go to:
// the removable ones (a card, a stick) and those mounted for the user below
// the home folder, never the system's own root; in mount order. Read-only
// ones are listed too, so that a write-protected card shows up and choosing
// it says why nothing was written.
std::vector<Volume> MountedVolumes();

// Whether the volume at root is one MountedVolumes lists, given the
// system's root volume and the user's home folder.
bool OffersClockFile(const QString& root, bool removable, const QString& systemRoot, const QString& home);

// The volume to offer first: the first writable removable one; -1 when
// there is none, and then the user chooses.
int PreferredVolume(const std::vector<Volume>& volumes);

}  // namespace kesto::desktop
