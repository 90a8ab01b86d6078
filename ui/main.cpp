// kesto-player [PATH]: the window program. With a PATH it opens that
// recording as the Open command does once its dialog is answered; --help
// and --version answer on standard output without a window.
#include <QDir>
#include <QStandardPaths>
#include <csignal>
#include <exception>
#include <iostream>
#include <optional>

#include "desktop/application.h"
#include "desktop/file_names.h"
#include "os/console.h"
#include "os/private_temp_dir.h"
#include "desktop/quit_signals.h"
#include "player/snapshot_folder.h"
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
  // The folder the program was started in, as its bytes, before anything
  // can change it.
  const std::string startFolder = desktop::CurrentFolderBytes();
  os::PrivateTempDir tempDir;

  desktop::KestoApplication app(argc, argv);
  // The program's own texts stay as they are; Qt's buttons and dialogs speak
  // the system's language.
  const desktop::QtTranslations qtTexts(QLocale::system());
  // Snapshots go below the start folder where that is harmless (see
  // player/snapshot_folder.h), else into the user's Pictures.
  QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (pictures.isEmpty()) pictures = QDir::homePath() + "/Pictures";
  const std::string captureDir = player::SnapshotFolderFor(
      {startFolder, desktop::PathBytes(QCoreApplication::applicationDirPath()), desktop::PathBytes(pictures)});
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
    if (args.size() > 1 && !quitSignals.Received()) {
      // As its bytes, which need not be text; Qt took its own options out of argv.
      windows->Main.GetPlayer().OpenPath(desktop::CommandLinePath(args.at(1), argc > 1 ? argv[1] : nullptr));
    }
    // Ended before the main loop: it would wait for a second signal.
    if (quitSignals.Received()) return 0;
    return QApplication::exec();
  } catch (const std::exception& e) {
    desktop::ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
