// The verified copy from the main window: the folder dialog, the job
// behind its progress dialog and the box that ends it.
#include "ui/acquire_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktop/file_names.h"
#include "desktop/message_box.h"
#include "desktop/qt_text.h"
#include "desktop/system_folders.h"
#include "jobs/acquire_job.h"
#include "os/file.h"
#include "player/texts.h"
#include "recording/recording_set.h"
#include "ui/job_runner.h"

namespace kesto::ui {

using namespace player::texts;
namespace {

using desktop::U;

// Where the folder dialog starts: the user's Documents, else the home
// folder; never the card, which the copy must not be written onto.
QString StartFolder() { return desktop::SystemFolderOrHome(QStandardPaths::DocumentsLocation); }

}  // namespace

AcquireFlow::AcquireFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player)
    : owner_(owner), window_(window), player_(player) {}

void AcquireFlow::Run(const std::string& recordingPath) {
  if (!player_.GuardLoaded()) return;
  player_.StopPlayback();
  jobs::AcquireRequest request{recording::FolderOf(recordingPath), {}, "kesto-player", KESTO_VERSION};
  QString start = StartFolder();
  for (;;) {
    const QString chosen = QFileDialog::getExistingDirectory(owner_, U(AcquireTitleText), start);
    if (chosen.isEmpty()) return;
    start = chosen;
    request.Case = desktop::PathBytes(chosen);
    // A folder that holds anything is refused before any work (the job
    // refuses it all the same): the dialog comes back for a new one.
    if (!os::FolderEntries(request.Case).empty()) {
      window_.ShowMessage(U(AcquireNotEmptyText).arg(QDir::toNativeSeparators(chosen)).toStdString(), player::MessageIcon::Error);
      continue;
    }
    const auto report = RunWithProgress<os::Result<jobs::AcquireReport>>(
        owner_, U(AcquireProgressText), [&](const jobs::JobControl& control) { return jobs::Acquire(request, control); });
    if (!report.Ok()) {
      // The chosen folder would not do (on the card, cannot be written):
      // another may.
      window_.ShowMessage(U(AcquireNotDoneText).arg(QDir::toNativeSeparators(chosen)).toStdString(), player::MessageIcon::Error,
                          report.Error());
      if (report.Error().rfind(request.Case + ": ", 0) == 0) continue;
      return;
    }
    if (report->Cancelled) {
      window_.ShowMessage(CheckCancelledText, player::MessageIcon::None);
      return;
    }
    if (!report->Failed.Ok()) {
      window_.ShowMessage(U(AcquireFailedText).arg(QDir::toNativeSeparators(chosen)).toStdString(), player::MessageIcon::Error,
                          report->Failed.Error());
      return;
    }
    const QString done = U(AcquireDoneText).arg(QDir::toNativeSeparators(chosen), QString::number(report->Files.size()));
    if (desktop::ShowMessageBoxOffering(owner_, done, QString::fromStdString(MainText(TextKey::TitleText)),
                                        desktop::MessageIcon::None, {}, U(ExportOpenFolderText)) &&
        !window_.OpenFolderInBrowser(request.Case)) {
      window_.ShowMessage(FolderNotShownText + os::ShownPath(request.Case), player::MessageIcon::None);
    }
    return;
  }
}

}  // namespace kesto::ui
