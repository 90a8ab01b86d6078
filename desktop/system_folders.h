// Where a dialog that writes starts: one of the user's own folders that the
// system names (Documents, Videos, Pictures), else the home folder.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>

namespace kesto::desktop {

// The system's folder of kind when it is there, else the home folder.
inline QString SystemFolderOrHome(QStandardPaths::StandardLocation kind) {
  const QString folder = QStandardPaths::writableLocation(kind);
  return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

}  // namespace kesto::desktop
