// Catches the folders the windows ask the desktop to show, in place of the
// file browser, for as long as it lives.
#pragma once

#include <QDesktopServices>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kesto::ui::testing {

class FolderOpenings : public QObject {
  Q_OBJECT

 public:
  FolderOpenings() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~FolderOpenings() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

  QStringList Folders;

 public slots:
  void Open(const QUrl& url) { Folders << url.toLocalFile(); }
};

}  // namespace kesto::ui::testing
