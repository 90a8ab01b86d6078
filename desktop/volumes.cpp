#include "desktop/volumes.h"

#include <QDir>
#include <QSet>
#include <QStorageInfo>

#include "os/volumes.h"

namespace kesto::desktop {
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

// A root as the system writes it: a drive's under its lower-case letter
// ("e:\"), the way the drive list has always named drives; a mount
// folder as it is.
QString ShownRoot(const QString& root) {
  QString shown = QDir::toNativeSeparators(root);
  if (shown.size() >= 2 && shown[1] == ':' && shown[0].isLetter()) shown[0] = shown[0].toLower();
  return shown;
}

}  // namespace

bool OffersClockFile(const QString& root, bool removable, const QString& systemRoot, const QString& home) {
  const QString folder = QDir::cleanPath(root);
  if (folder == QDir::cleanPath(systemRoot)) return false;
  if (removable) return true;
  // Mounted by the user into a folder of theirs (not the home itself, which
  // may be a volume of its own).
  const QString own = QDir::cleanPath(home);
  return !own.isEmpty() && folder.startsWith(own + '/') && folder.size() > own.size() + 1;
}

std::vector<Volume> MountedVolumes() {
  const QString systemRoot = QStorageInfo::root().rootPath();
  const QString home = QDir::homePath();
  std::vector<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid() || !storage.isReady()) continue;
    if (IsPseudoFileSystem(storage.fileSystemType())) continue;
    const bool removable = os::IsRemovableVolume(storage.rootPath().toStdString());
    if (!OffersClockFile(storage.rootPath(), removable, systemRoot, home)) continue;
    volumes.push_back({ShownRoot(storage.rootPath()), removable, storage.isReadOnly()});
  }
  return volumes;
}

int PreferredVolume(const std::vector<Volume>& volumes) {
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (volumes[i].Removable && !volumes[i].ReadOnly) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace kesto::desktop
