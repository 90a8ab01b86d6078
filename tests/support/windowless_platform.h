// The Qt platform the controls' and windows' tests run on when none is
// asked for: offscreen, whose windows need no display. Qt's offscreen
// plugin needs FreeType, which the Windows Qt leaves out; there the minimal
// plugin stands in, with the system's fonts so that text is measured and
// drawn. Two things of the minimal plugin on Windows are made as the
// offscreen one has them: its screen of 240 by 320 pixels gets 800 by 600,
// which the windows' tests are written for; and the window system's events
// (activation, above all) are delivered after each round of the event
// loop, which its plain Windows event dispatcher never does.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#ifdef _WIN32
#include <QtCore/private/qeventdispatcher_win_p.h>
#include <qpa/qwindowsysteminterface.h>
#endif

namespace kesto::testing {

#ifdef _WIN32
inline constexpr char WindowlessPlatform[] = "minimal:enable_fonts";
#else
inline constexpr char WindowlessPlatform[] = "offscreen";
#endif

#ifdef _WIN32
// The Windows event dispatcher that, after each round of the event loop,
// delivers the window system's queued events with the loop's flags, as the
// offscreen platform's dispatcher does on Linux.
class WindowSystemEventDispatcher : public QEventDispatcherWin32 {
 public:
  bool processEvents(QEventLoop::ProcessEventsFlags flags) override {
    const bool processed = QEventDispatcherWin32::processEvents(flags);
    return QWindowSystemInterface::sendWindowSystemEvents(flags) || processed;
  }
};
#endif

// Sets QT_QPA_PLATFORM to that platform unless the caller chose one, and on
// Windows gives the minimal platform that dispatcher; before the application
// object is made.
inline void UseWindowlessPlatformByDefault() {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", WindowlessPlatform);
#ifdef _WIN32
  if (qgetenv("QT_QPA_PLATFORM").startsWith("minimal")) QCoreApplication::setEventDispatcher(new WindowSystemEventDispatcher);
#endif
}

// Makes the minimal platform's screen the offscreen one's; once the application object is there. Nothing on another platform.
inline void PrepareWindowlessPlatform() {
#ifdef _WIN32
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr || QGuiApplication::platformName() != QLatin1String("minimal")) return;
  const QRect offscreen(0, 0, 800, 600);
  QWindowSystemInterface::handleScreenGeometryChange(screen, offscreen, offscreen);
  QWindowSystemInterface::flushWindowSystemEvents();
#endif
}

}  // namespace kesto::testing
