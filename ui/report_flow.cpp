// The report from the main window: the save dialog, the job behind its
// progress dialog, the file written and the box that ends it.
#include "ui/report_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "desktop/file_names.h"
#include "desktop/message_box.h"
#include "desktop/qt_text.h"
#include "desktop/system_folders.h"
#include "jobs/report_job.h"
#include "os/output_file.h"
#include "os/file.h"
#include "player/texts.h"
#include "report/report_drawing.h"
#include "ui/job_runner.h"

namespace kesto::ui {

using namespace player::texts;
namespace {

using desktop::U;

// Where the save dialog starts: the user's Documents, else the home
// folder; never the recording's folder, often a card kept as it was.
QString StartFolder() { return desktop::SystemFolderOrHome(QStandardPaths::DocumentsLocation); }

// Run asks this twice: once to see whether a typed name already says its format, and again to pick
// what is written. Both go by the ending alone, in any case, so "trip.HTM" is a page too.
bool IsHtml(const QString& path) {
  return path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
         path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive);
}

}  // namespace

ReportFlow::ReportFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player)
    : owner_(owner), window_(window), player_(player) {}

void ReportFlow::Run(const std::string& recordingPath) {
  if (!player_.GuardLoaded()) return;
  player_.StopPlayback();
  // Kept outside the loop, so that after a refusal the dialog opens again at the name just
  // refused, not at the default one.
  QString chosen = QDir(StartFolder()).filePath(U(ReportFileName));
  for (;;) {
    QString filter;
    // The dialog asks nothing about a name taken: it is refused below.
    chosen = QFileDialog::getSaveFileName(owner_, U(ReportTitleText), chosen, U(ReportFilterText), &filter,
                                          QFileDialog::DontConfirmOverwrite);
    // An empty path means the dialog was cancelled; nothing has been gathered or written yet, so
    // no box follows.
    if (chosen.isEmpty()) return;
    // A name with neither ending gets one from the filter picked: "trip" becomes "trip.html" when
    // the filter's text contains "html", else "trip.pdf". Another dot does not count as an ending,
    // so "trip.v2" becomes "trip.v2.pdf".
    if (!IsHtml(chosen) && !chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
      chosen += filter.contains(QLatin1String("html")) ? QLatin1String(".html") : QLatin1String(".pdf");
    }
    const std::string out = desktop::PathBytes(chosen);
    // Tested after the ending is added, so it is the final name that is looked up, and before the
    // gathering, so a taken name costs no wait.
    if (os::PathTaken(out)) {
      window_.ShowMessage(U(ReportTakenText).arg(chosen).toStdString(), player::MessageIcon::Error);
      continue;
    }
    jobs::ReportRequest request;
    request.Path = recordingPath;
    request.Program = "kesto-player";
    request.Version = KESTO_VERSION;
    request.Notes = player_.KeptNotesStore();
    request.Cache = jobs::ActivityCache::OfUser();
    const auto content = RunWithProgress<os::Result<jobs::ReportContent>>(
        owner_, U(ReportProgressText),
        [&](const jobs::JobControl& control) { return jobs::GatherReport(request, control); });
    if (!content.Ok()) {
      window_.ShowMessage(U(ReportNotDoneText).arg(chosen).toStdString(), player::MessageIcon::Error, content.Error());
      return;
    }
    // A cancel comes back as a successful result with this flag set, so it is looked at only once
    // Ok() has let the content be read.
    if (content->Cancelled) {
      window_.ShowMessage(CheckCancelledText, player::MessageIcon::None);
      return;
    }
    // Made for both formats: the PDF is drawn from this same page.
    const std::string html = jobs::ReportHtml(*content);
    os::Status written;
    if (IsHtml(chosen)) {
      written = os::WriteNewOutput(out, {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
    } else {
      QString why;
      const QByteArray pdf = report::DrawReportPdf(QByteArray::fromStdString(html), why);
      // An empty drawing counts as a failure with its reason in why; no file is then begun, and it
      // ends in the same box as a failed write.
      written = pdf.isEmpty() ? os::Status(os::Failure{why.toStdString()})
                              : os::WriteNewOutput(out, {reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                                                         static_cast<std::size_t>(pdf.size())});
    }
    if (!written.Ok()) {
      window_.ShowMessage(U(ReportNotDoneText).arg(chosen).toStdString(), player::MessageIcon::Error, written.Error());
      return;
    }
    // Keeps the slash: "/home/a/trip.pdf" gives "/home/a/". Without any slash, npos + 1 wraps to 0
    // and the folder is empty.
    const std::string folder = out.substr(0, out.find_last_of('/') + 1);
    // The order matters: the folder is opened only when the offer is taken, and the message below
    // follows only when that opening fails.
    if (desktop::ShowMessageBoxOffering(owner_, U(ReportDoneText).arg(chosen),
                                        QString::fromStdString(MainText(TextKey::TitleText)),
                                        desktop::MessageIcon::None, {}, U(ExportOpenFolderText)) &&
        !window_.OpenFolderInBrowser(folder)) {
      window_.ShowMessage(FolderNotShownText + os::ShownPath(folder), player::MessageIcon::None);
    }
    return;
  }
}

}  // namespace kesto::ui
