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

std::vector<Volume> MountedVolumes() {
  std::vector<Volume> volumes;
  for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
    if (!storage.isValid() || !storage.isReady()) continue;
    if (IsPseudoFileSystem(storage.fileSystemType())) continue;
    volumes.push_back({ShownRoot(storage.rootPath()), os::IsRemovableVolume(storage.rootPath().toStdString()),
                       storage.isReadOnly()});
  }
  return volumes;
}

int PreferredVolume(const std::vector<Volume>& volumes, const QString& workingDir) {
  const QString home = ShownRoot(QStorageInfo(workingDir).rootPath());
  // 0: removable, 1: holds the working folder, 2: any other; the first of
  // the best rank wins.
  int best = -1;
  int bestRank = 3;
  for (std::size_t i = 0; i < volumes.size(); ++i) {
    if (volumes[i].ReadOnly) continue;
    const int rank = volumes[i].Removable ? 0 : volumes[i].RootPath == home ? 1 : 2;
    if (rank < bestRank) {
      best = static_cast<int>(i);
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace kesto::desktop
