// The mounted volumes a clock file can be written to: where a card reader's
// card shows up.
#pragma once

#include <QString>
#include <vector>

namespace kesto::platform {

struct Volume {
  QString RootPath;  // e.g. "/media/user/CARD"
  bool Removable = false;
};

// Mounted, ready, writable volumes on real file systems, in mount order.
std::vector<Volume> WritableVolumes();

// The volume to offer first: a removable one when there is one, else the one
// holding workingDir, else the first; -1 for an empty list.
int PreferredVolume(const std::vector<Volume>& volumes, const QString& workingDir);

}  // namespace kesto::platform
