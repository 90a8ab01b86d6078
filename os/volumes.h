// What the system says of a mounted volume.
#pragma once

#include <string>

namespace kesto::os {

// Whether the volume whose root is root ("/media/user/CARD", "e:/") is one
// a user carries away: a card or a stick. On POSIX, where the system keeps
// no such mark for every reader, a volume the desktop mounted below /media,
// /run/media or /mnt; on Windows, a drive the system calls removable.
bool IsRemovableVolume(const std::string& root);

}  // namespace kesto::os
