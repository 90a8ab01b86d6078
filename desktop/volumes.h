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

// Mounted, ready volumes on real file systems, in mount order; read-only ones
// are listed too, so that a write-protected card shows up and choosing it
// says why nothing was written.
std::vector<Volume> MountedVolumes();

// The volume to offer first, never a read-only one: a removable one when
// there is one, else the one holding workingDir, else the first writable;
// -1 when none is writable.
int PreferredVolume(const std::vector<Volume>& volumes, const QString& workingDir);

}  // namespace kesto::desktop
