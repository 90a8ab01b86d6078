// kesto-player [PATH]: the window program. With a PATH it opens that
// recording as the Open command does once its dialog is answered.
#include <QDir>
#include <csignal>
#include <exception>

#include "platform/application.h"
#include "platform/private_temp_dir.h"
#include "platform/quit_signals.h"
#include "ui/program_windows.h"

int main(int argc, char** argv) {
  using namespace kesto;
  // A file that reaches the size limit fails its write, so a snapshot or
  // an export reports it and removes its unfinished output, instead of the
  // program dying and leaving that behind.
  ::signal(SIGXFSZ, SIG_IGN);
  // Fixed before any window exists: snapshots go below the folder the
  // program was started in.
  const std::string captureDir = QDir::currentPath().toStdString() + "/capture/";
  platform::PrivateTempDir tempDir;

  platform::KestoApplication app(argc, argv);
  // The program's own texts stay as they are; Qt's buttons and dialogs speak
  // the system's language.
  const platform::QtTranslations qtTexts(QLocale::system());
  try {
    // Without a private folder frames cannot be shown; every frame then
    // reports itself as bad rather than using a shared, guessable file.
    const std::string tempPicture = tempDir.Path().empty() ? std::string() : tempDir.Path() + "tmp.jpg";

    ui::ProgramWindows windows({captureDir, tempPicture});
    // Ended from outside, the program leaves as when its window is closed.
    const platform::QuitSignals quitSignals([&windows] { windows.Main.close(); });
    windows.Main.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) windows.Main.GetPlayer().OpenPath(args.at(1).toStdString());
    return QApplication::exec();
  } catch (const std::exception& e) {
    platform::ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
