// The report's HTML page drawn as a PDF with Qt: A4 pages numbered "第 N 页，
// 共 M 页 / Page N of M", the pictures at their own pixels (the PDF holds
// each one whole, so it stays sharp at any zoom), the fonts embedded. The
// window calls it directly; the module kesto-report-pdf wraps it for
// kesto-tag. Needs a QGuiApplication.
#pragma once

#include <QByteArray>
#include <QString>

namespace kesto::report {

// The PDF's bytes, or empty with why in error.
QByteArray DrawReportPdf(const QByteArray& html, QString& error);

}  // namespace kesto::report
