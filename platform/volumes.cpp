/*
 * Lists the mounted volumes that can be written to and chooses which to offer first.
 * WritableVolumes drops pseudo file systems and marks volumes as removable by their mount path
 * alone. PreferredVolume goes by those marks first and returns an index into the list it was
 * given, valid only while that list keeps its order.
 */
#include "platform/volumes.h"

#include <QSet>
#include <QStorageInfo>

namespace kesto::platform {
namespace {

// Kernel and memory file systems: nothing a user would carry to a recorder.
bool IsPseudoFileSystem(const QByteArray& type) {
  static const QSet<QByteArray> pseudo = {
      "proc",    "sysfs",     "devtmpfs",   "devpts",  "tmpfs",      "ramfs",     "cgroup",
      "cgroup2", "mqueue",    "debugfs",    "tracefs", "securityfs", "pstore",    "bpf",
      "configfs", "fusectl",  "hugetlbfs",  "autofs",  "binfmt_misc", "efivarfs", "nsfs",
      "rpc_pipefs", "nfsd",   "squashfs",   "overlay", "fuse.portal", "fuse.gvfsd-fuse"};
  return pseudo.contains(type);
}

// Desktops mount cards and sticks below these folders.
bool LooksRemovable(const QString& root) {
  // The closing slash asks for a folder below: "/mnt/card" matches, a volume mounted on "/mnt"
  // itself does not.
  return root.startsWith("/media/") || root.startsWith("/run/media/") || root.startsWith("/mnt/");
}

}  // namespace

std::vector<Volume> WritableVolumes() {
  std::vector<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid() || !storage.isReady() || storage.isReadOnly()) continue;
    if (IsPseudoFileSystem(storage.fileSystemType())) continue;
    volumes.push_back({storage.rootPath(), LooksRemovable(storage.rootPath())});
  }
  return volumes;
}

int PreferredVolume(const std::vector<Volume>& volumes, const QString& workingDir) {
  if (volumes.empty()) return -1;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (volumes[i].Removable) return static_cast<int>(i);
  }
  // The volume holding workingDir may have been filtered out, as read-only for one; the first
  // entry then serves.
  const QString home = QStorageInfo(workingDir).rootPath();
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (volumes[i].RootPath == home) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace kesto::platform
