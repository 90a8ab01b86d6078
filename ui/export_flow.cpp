// Exporting from the main window: the dialogs, the job behind its progress
// dialog and the box that ends it.
#include "ui/export_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cctype>
#include <optional>

#include "desktop/file_names.h"
#include "desktop/message_box.h"
#include "desktop/qt_text.h"
#include "desktop/system_folders.h"
#include "jobs/export_job.h"
#include "jobs/extract_job.h"
#include "jobs/recording_notes.h"
#include "os/cache_folder.h"
#include "recording/frame_bounds.h"
#include "os/file.h"
#include "player/texts.h"
#include "recording/recording_set.h"
#include "ui/export_dialog.h"
#include "ui/job_runner.h"

namespace kesto::ui {

using namespace player::texts;
namespace {

using desktop::Q;
using desktop::U;

// The save dialog for a video of format, starting at offered (a folder and
// a name); its path, ending in the format's extension, or nothing when
// cancelled.
std::optional<std::string> AskVideoPath(QWidget* owner, const jobs::Container& format, const QString& offered) {
  const QString extension = U(format.Extension).mid(1);
  const QFileInfo start(offered);
  QFileDialog dialog(owner, U(ExportSaveTitleText), start.absolutePath());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // An existing file is refused after the dialog, never replaced: no
  // question about replacing it.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setNameFilter(U(ExportFilterText).arg(extension.toUpper(), extension));
  dialog.setDefaultSuffix(extension);
  dialog.selectFile(start.fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  std::string path = desktop::PathBytes(dialog.selectedFiles().first());
  if (jobs::ContainerOf(path) != &format) path += format.Extension;
  return path;
}

// Runs job (export, extract) with request over the recording at path, in
// numbering all (null: its own), on a worker thread, behind a progress dialog over owner saying label.
template <typename Request, typename Report>
os::Result<Report> RunOnRecording(
    QWidget* owner, const std::string& path, std::shared_ptr<const recording::AllFrames> all, const QString& label,
    os::Result<Report> (*job)(recording::ReadableRecording&, const Request&, const jobs::JobControl&),
    const Request& request) {
  // The job reads through handles and a buffer of its own: the player
  // keeps its reading of the recording for the window.
  return RunWithProgress<os::Result<Report>>(owner, label, [&](const jobs::JobControl& control) {
    recording::ReadableRecording recording;
    recording.OpenAllFrames(path, all);  // in the numbering the window shows
    return job(recording, request, control);
  });
}

// The pictures an extract wrote into its new folder, each with its frame,
// which its name ends in ("YYMMDD_HHMMSS_frameN.jpg", "..._frameN_2.jpg"),
// else the whole stretch.
std::vector<std::pair<std::string, recording::FrameSpan>> PicturesIn(const std::string& folder,
                                                                    recording::FrameSpan span) {
  std::vector<std::pair<std::string, recording::FrameSpan>> pictures;
  const std::string path = folder.empty() || os::IsSeparator(folder.back()) ? folder : folder + "/";
  for (const os::FolderFile& file : os::RegularFilesIn(path)) {
    recording::FrameSpan frames = span;
    if (const auto at = file.Name.rfind("frame"); at != std::string::npos) {
      std::size_t end = at + 5;
      while (end < file.Name.size() && std::isdigit(static_cast<unsigned char>(file.Name[end])) != 0) ++end;
      if (const auto n = recording::ParseWholeNumber(file.Name.substr(at + 5, end - at - 5));
          n && *n >= span.First && *n <= span.Last) {
        frames = {static_cast<std::int32_t>(*n), static_cast<std::int32_t>(*n)};
      }
    }
    pictures.push_back({path + file.Name, frames});
  }
  std::sort(pictures.begin(), pictures.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pictures;
}

// The folder exports went to last, kept between runs.
const QString LastExportFolderKey = QStringLiteral("export/lastFolder");

// Where an export's dialog starts: the folder exported to last, else the
// system's folder of kind (Videos, Pictures), else the home folder; never
// the recording's, so that accepting the offer puts nothing on the card.
QString ExportStartFolder(QStandardPaths::StandardLocation kind) {
  const QString last = QSettings().value(LastExportFolderKey).toString();
  return !last.isEmpty() && QFileInfo(last).isDir() ? last : desktop::SystemFolderOrHome(kind);
}

void KeepExportFolder(const QString& folder) { QSettings().setValue(LastExportFolderKey, folder); }

// The written frames whose pictures drew with the decoder's warnings, as
// kesto-tag lists them; nothing when there are none.
QString IncompleteNote(std::int64_t incomplete) {
  return incomplete > 0 ? U(ExportIncompleteText).arg(incomplete) : QString();
}

}  // namespace

ExportFlow::ExportFlow(QWidget* owner, player::PlayerWindow& window, player::Player& player)
    : owner_(owner), window_(window), player_(player) {}

void ExportFlow::Video(const std::string& recordingPath) {
  if (!player_.GuardLoaded()) return;
  player_.StopPlayback();
  const auto [first, last] = player_.MarkedStretch();
  std::vector<recording::FrameSpan> events;
  for (const jobs::ActivityEvent& event : player_.Events()) events.push_back({event.FirstFrame, event.LastFrame});
  ExportDialog dialog(first, last, player_.TotalFrames() - 1, std::move(events), owner_);
  if (dialog.exec() != QDialog::Accepted) return;
  jobs::ExportRequest request = dialog.Request();
  // The frames the activity scan drew cleanly are not decoded again.
  request.Scanned = player_.SharedActivity();
  const QDir start(ExportStartFolder(QStandardPaths::MoviesLocation));
  // Named after the recording's folder, but never offered inside it.
  QString offered = start.filePath(QDir(desktop::TextFolder(recording::FolderOf(recordingPath))).dirName() +
                                   U(request.Format->Extension));
  for (;;) {
    std::optional<std::string> out;
    // A name already taken is refused before any work (the job refuses to
    // replace it all the same), and the user names another, every choice
    // made kept.
    while ((out = AskVideoPath(owner_, *request.Format, offered)) && os::PathTaken(*out)) {
      window_.ShowMessage(U(ExportExistsText).arg(QDir::toNativeSeparators(Q(*out))).toStdString(), player::MessageIcon::Error);
      offered = Q(*out);
    }
    if (!out) return;
    offered = Q(*out);
    const QString folder = QFileInfo(offered).absolutePath();
    if (!os::FolderWritable(desktop::PathBytes(folder))) {
      WriteFailed(folder, QString());
      continue;
    }
    request.Out = *out;
    const auto report = RunOnRecording(owner_, recordingPath, player_.SharedAllFrames(), U(ExportProgressText), &jobs::Export, request);
    if (!report.Ok()) {
      // The job names the video first when writing it failed: another
      // place may take it.
      if (report.Error().rfind(*out + ": ", 0) == 0) {
        WriteFailed(offered, report.Error());
        continue;
      }
      window_.ShowMessage(report.Error(), player::MessageIcon::Error);
      return;
    }
    KeepExportFolder(folder);
    if (report->Cancelled) {
      window_.ShowMessage(CheckCancelledText, player::MessageIcon::None);
      return;
    }
    Remember("export", {{*out, report->Span}});
    // One arg call: a second would take a "%2" in the file's name for its own.
    QString done = U(ExportDoneText)
                       .arg(QDir::toNativeSeparators(Q(*out)), QString::number(report->Written), QString::number(report->Skipped.Frames.Count()));
    if (report->Scaled > 0) {
      done += U(ExportScaledText)
                  .arg(QString::number(report->Scaled), QString::number(report->Width), QString::number(report->Height));
    }
    done += IncompleteNote(report->Incomplete.Frames.Count());
    window_.ShowMessage(done.toStdString(), player::MessageIcon::None);
    return;
  }
}

void ExportFlow::Remember(const std::string& kind,
                          const std::vector<std::pair<std::string, recording::FrameSpan>>& files) {
  if (files.empty()) return;
  using Digests = std::vector<std::optional<os::Sha256Digest>>;
  const Digests digests = RunWithProgress<Digests>(owner_, U(RememberingText), [&](const jobs::JobControl& control) {
    Digests found;
    for (const auto& [path, span] : files) {
      if (control.Cancelled()) break;
      const auto digest = jobs::DigestOfFile(path, jobs::MostDigestedBytes);
      found.push_back(digest.Ok() ? std::optional(*digest) : std::nullopt);
      control.Report(static_cast<std::int64_t>(found.size()), static_cast<std::int64_t>(files.size()));
    }
    return found;
  });
  std::vector<jobs::MadeOutput> made;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Listed even when stopped before its digest: the file was written.
    const auto& digest = i < digests.size() ? digests[i] : std::nullopt;
    made.push_back({kind, files[i].first, files[i].second.First, files[i].second.Last,
                    digest ? jobs::HexOf(*digest) : std::string(), 0});
  }
  player_.RememberOutputs(std::move(made));
}

void ExportFlow::Pictures(const std::string& recordingPath) {
  if (!player_.GuardLoaded()) return;
  player_.StopPlayback();
  const auto [first, last] = player_.MarkedStretch();
  jobs::ExtractRequest request;
  request.From = std::int64_t{first};
  request.To = std::int64_t{last};
  // The pictures go into a folder of their own inside the one chosen, so
  // a chosen folder that was not meant (the root, a full one) gets one new
  // folder and nothing else.
  request.InNewFolder = true;
  QString start = ExportStartFolder(QStandardPaths::PicturesLocation);
  for (;;) {
    const QString chosen = QFileDialog::getExistingDirectory(owner_, U(ExportPicturesTitleText), start);
    if (chosen.isEmpty()) return;
    start = chosen;
    request.Folder = desktop::PathBytes(chosen);
    const auto report = RunOnRecording(owner_, recordingPath, player_.SharedAllFrames(), U(ExportPicturesProgressText), &jobs::Extract, request);
    if (!report.Ok()) {
      // The new folder could not be made there.
      if (report.Error().rfind(request.Folder + ": ", 0) == 0) {
        WriteFailed(chosen, report.Error());
        continue;
      }
      window_.ShowMessage(report.Error(), player::MessageIcon::Error);
      return;
    }
    KeepExportFolder(chosen);
    Remember("extract", PicturesIn(report->Folder, report->Span));
    const QString folder = QDir::toNativeSeparators(desktop::PathText(report->Folder));
    const QString done = U(ExportPicturesDoneText)
                             .arg(folder, QString::number(report->Written.Count()),
                                  QString::number(report->Skipped.Frames.Count()), QString::number(report->NotReplaced)) +
                         IncompleteNote(report->Incomplete.Frames.Count());
    if (report->Cancelled) {
      window_.ShowMessage(CheckCancelledText, player::MessageIcon::None, done.toStdString());
      return;
    }
    if (!report->Stopped.Ok()) {
      // What was written until then stays, and the box says so; another
      // place may take the rest.
      WriteFailed(folder, done + "\n" + Q(report->Stopped.Error()));
      continue;
    }
    if (desktop::ShowMessageBoxOffering(owner_, done, Q(MainText(TextKey::TitleText)), desktop::MessageIcon::None, {},
                                        U(ExportOpenFolderText)) &&
        !window_.OpenFolderInBrowser(report->Folder)) {
      window_.ShowMessage(FolderNotShownText + os::ShownPath(report->Folder), player::MessageIcon::None);
    }
    return;
  }
}

void ExportFlow::WriteFailed(const QString& where, const QString& details) {
  window_.ShowMessage(U(ExportWriteFailedText).arg(QDir::toNativeSeparators(where)).toStdString(), player::MessageIcon::Error,
                      details.toStdString());
}

void ExportFlow::WriteFailed(const QString& where, const std::string& details) { WriteFailed(where, Q(details)); }

}  // namespace kesto::ui
