// The application object and its box for exceptions that no command caught.
#pragma once

#include <QApplication>
#include <QLocale>
#include <QString>
#include <QTranslator>

namespace kesto::desktop {

// Application and desktop-file name, and the caption of the exception box.
inline constexpr char ApplicationName[] = "Kesto-Player";

// The message as the exception box shows it: a period is added when the last
// character sorts after the period ("abc" -> "abc.", "x!" stays "x!").
QString WithClosingPeriod(const QString& message);

// Shows message in the exception box: no owner, caption ApplicationName,
// error icon, the period rule applied.
void ShowExceptionMessage(const QString& message);

// Qt's own texts, such as the buttons of message boxes and dialogs and the
// file dialogs, in the language of locale, from the translations Qt keeps
// beside itself; installed in the application while the object lives. Where
// Qt has none for that language (or none is installed), they stay English.
class QtTranslations {
 public:
  explicit QtTranslations(const QLocale& locale);
  ~QtTranslations();
  QtTranslations(const QtTranslations&) = delete;
  QtTranslations& operator=(const QtTranslations&) = delete;

  bool Loaded() const { return loaded_; }

 private:
  QTranslator translator_;
  bool loaded_ = false;
};

// Catches exceptions thrown by event handlers, shows them in the exception
// box and lets the event loop go on, also inside nested waits.
class KestoApplication : public QApplication {
 public:
  KestoApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kesto::desktop
