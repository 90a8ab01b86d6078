// kesto-player [PATH]: the window program. With a PATH it opens that
// recording as the Open command does once its dialog is answered.
#include <QDir>
#include <exception>

#include "platform/application.h"
#include "platform/private_temp_dir.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/texts.h"

int main(int argc, char** argv) {
  using namespace kesto;
  // Fixed before any window exists: snapshots go below the folder the
  // program was started in.
  const std::string captureDir = QDir::currentPath().toStdString() + "/capture/";
  platform::PrivateTempDir tempDir;

  platform::KestoApplication app(argc, argv);
  try {
    QApplication::setApplicationName(ui::ApplicationTitle);
    // Without a private folder frames cannot be shown; every frame then
    // reports itself as bad rather than using a shared, guessable file.
    const std::string tempPicture = tempDir.Path().empty() ? std::string() : tempDir.Path() + "tmp.jpg";

    ui::TForm1 form1(captureDir, tempPicture);
    ui::TForm2 form2;
    ui::TForm3 form3;
    form1.SetCompanions(&form2, &form3);
    form1.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) form1.GetPlayer().OpenPath(args.at(1).toStdString());
    return QApplication::exec();
  } catch (const std::exception& e) {
    platform::ShowExceptionMessage(QString::fromLocal8Bit(e.what()));
    return 1;
  }
}
