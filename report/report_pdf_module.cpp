// The module kesto-tag loads to draw a report's PDF: Qt's application made
// here when the program has none (kesto-tag never does), on the offscreen
// platform, so no display is needed.
#include <QGuiApplication>
#include <algorithm>
#include <cstring>
#include <memory>

#include "report/report_drawing.h"
#include "report/report_pdf.h"

#if defined(_WIN32)
#define KESTO_EXPORT extern "C" __declspec(dllexport)
#else
#define KESTO_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Qt's application for one drawing when the program has none, gone again
// before the call returns: one left for the program's end would be torn
// down after the module's own statics, and crash it.
std::unique_ptr<QGuiApplication> ApplicationIfNone() {
  if (QCoreApplication::instance() != nullptr) return nullptr;
  static int argc = 1;
  static char name[] = "kesto-tag";
  static char* argv[] = {name, nullptr};
#ifndef _WIN32
  // No display needed; Windows' own platform needs none either, and is the
  // one its package carries.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  return std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

KESTO_EXPORT int KestoReportPdf(const char* html, std::size_t htmlSize, kesto::report::ReportPdfSink sink,
                                void* context, char* error, std::size_t errorSize) {
  // Qt's own notes (a runtime folder it would like) are no business of
  // kesto-tag's user; the failures come back in error.
  const QtMessageHandler before = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  const auto application = ApplicationIfNone();
  QString why;
  const QByteArray pdf = kesto::report::DrawReportPdf(QByteArray(html, static_cast<qsizetype>(htmlSize)), why);
  qInstallMessageHandler(before);
  if (pdf.isEmpty()) {
    const QByteArray text = why.toUtf8();
    if (errorSize > 0) {
      const std::size_t size = std::min(errorSize - 1, static_cast<std::size_t>(text.size()));
      std::memcpy(error, text.constData(), size);
      error[size] = '\0';
    }
    return 1;
  }
  sink(context, pdf.constData(), static_cast<std::size_t>(pdf.size()));
  return 0;
}
