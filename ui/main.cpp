// kesto-player [PATH]: the window program. With a PATH it opens that
// recording as the Open command does once its dialog is answered; --help
// and --version answer on standard output without a window.
#include <QDir>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include "desktop/application.h"
#include "os/console.h"
#include "os/private_temp_dir.h"
#include "desktop/quit_signals.h"
#include "ui/command_line.h"
#include "ui/program_windows.h"

int main(int argc, char** argv) {
  using namespace kesto;
  // --help, --version and a wrong command line need no window, nor a display.
  if (const auto answer = ui::AnswerCommandLine(argc, argv)) {
    os::UseStartingConsole();
    std::cout << answer->Out << std::flush;
    std::cerr << answer->Err << std::flush;
    return answer->Status;
  }
  // Until the quit action is in place, a signal to end waits for it rather
  // than killing the program and leaving its private folder behind.
  os::HoldQuitSignals();
  // A file that reaches the size limit fails its write, so a snapshot or
  // an export reports it and removes its unfinished output, instead of the
  // program dying and leaving that behind.
#ifdef SIGXFSZ  // Windows has no file size limit, nor its signal
  ::signal(SIGXFSZ, SIG_IGN);
#endif
  // Fixed before any window exists: snapshots go below the folder the
  // program was started in.
  const std::string captureDir = QDir::currentPath().toStdString() + "/capture/";
  os::PrivateTempDir tempDir;

  desktop::KestoApplication app(argc, argv);
  // The program's own texts stay as they are; Qt's buttons and dialogs speak
  // the system's language.
  const desktop::QtTranslations qtTexts(QLocale::system());
  try {
    // Without a private folder frames cannot be shown; every frame then
    // reports itself as bad rather than using a shared, guessable file.
    const std::string tempPicture = tempDir.Path().empty() ? std::string() : tempDir.Path() + "tmp.jpg";

    std::optional<ui::ProgramWindows> windows;
    // Ended from outside, the program leaves as when its window is closed,
    // whatever it is doing: every running event loop ends, a message box's
    // or a progress dialog's included, and any started after returns at once
    // (so the start-up boxes of a PATH that cannot be opened end too).
    const desktop::QuitSignals quitSignals([&windows] {
      if (windows) windows->Main.close();
      QCoreApplication::exit(0);
    });
    windows.emplace(player::PlayerPaths{captureDir, tempPicture});
    windows->Main.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && !quitSignals.Received()) windows->Main.GetPlayer().OpenPath(args.at(1).toStdString());
    // Ended before the main loop: it would wait for a second signal.
    if (quitSignals.Received()) return 0;
    return QApplication::exec();
  } catch (const std::exception& e) {
    desktop::ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
