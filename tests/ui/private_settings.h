// The settings the windows keep (the last recording folder) and their
// cache (activity scans) go, for one
// test program, to a folder of its own that goes with it: never the
// user's, and never shared with another test program running beside it.
#pragma once

#include <QSettings>
#include <QString>

#include "tests/support/temp_folder.h"

namespace kesto::testing {

class PrivateSettings {
 public:
  // Before any window reads or writes a setting.
  PrivateSettings() {
    for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(folder_.Path()));
    }
#ifdef _WIN32
    // Windows' native settings are the registry, which no path moves: the
    // windows' settings go to a file in that folder instead.
    QSettings::setDefaultFormat(QSettings::IniFormat);
#endif
    // The activity scans the windows keep go there too.
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(folder_.Path() + "cache"));
    // And the bookmarks and the record of what was written.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(folder_.Path() + "data"));
  }

 private:
  TempFolder folder_;
};

}  // namespace kesto::testing
