#include "desktop/application.h"

#include <QFont>
#include <QLibraryInfo>
#include <exception>
#include <optional>

#include "desktop/message_box.h"
#include "os/system_font.h"

namespace kesto::desktop {

QString WithClosingPeriod(const QString& message) {
  if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
  return message;
}

void ShowExceptionMessage(const QString& message) {
  ShowMessageBox(nullptr, WithClosingPeriod(message), QString::fromLatin1(ApplicationName),
                 MessageIcon::Error);
}

QtTranslations::QtTranslations(const QLocale& locale) {
  loaded_ = translator_.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  if (loaded_) QCoreApplication::installTranslator(&translator_);
}

QtTranslations::~QtTranslations() {
  if (loaded_) QCoreApplication::removeTranslator(&translator_);
}

KestoApplication::KestoApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Only the application name, not the display name: a display name would be
  // appended to every window caption on some platforms.
  setApplicationName(QString::fromLatin1(ApplicationName));
#ifdef Q_OS_WIN
  // Windows keeps QSettings in the registry, in the key named after the
  // organisation and the application, and without an organisation keeps
  // nothing at all: the settings go to HKEY_CURRENT_USER\Software\Kesto-Player\Kesto-Player.
  // Elsewhere the name stays unset, so the settings file stays where it is.
  setOrganizationName(QString::fromLatin1(ApplicationName));
#endif
  setDesktopFileName(QString::fromLatin1(ApplicationName));
  // The system's message font where the system names one: the windows'
  // own fonts are this one at their listed sizes.
  if (const auto system = os::MessageFont()) {
    QFont font(QString::fromUtf8(system->Family.c_str()));
    font.setPointSizeF(system->Points);
    setFont(font);
  }
}

bool KestoApplication::notify(QObject* receiver, QEvent* event) {
  std::optional<QString> failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  } catch (...) {
    failure = QStringLiteral("Unknown exception");
  }
  // Shown outside the handler, so the box's own event loop does not run while
  // the exception is still being handled.
  ShowExceptionMessage(*failure);
  return false;
}

}  // namespace kesto::desktop
