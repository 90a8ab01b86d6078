// The report's PDF: its HTML page (jobs/report_job.h) drawn onto numbered
// pages by Qt's PDF writer, the fonts it draws with embedded. Qt lives in
// the module kesto-report-pdf alone, which kesto-tag loads from beside
// itself, or from the install's lib/kesto-player/, only when a PDF is
// asked for: kesto-tag itself links no Qt. The window links the same
// drawing directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/result.h"

namespace kesto::report {

// The module's one entry, by this name: draws html (UTF-8) as a PDF, handing
// its bytes to sink; 0 on success, else the reason in error (cut to
// errorSize bytes, ending in a zero byte).
#define KESTO_REPORT_PDF_ENTRY "KestoReportPdf"
using ReportPdfSink = void (*)(void* context, const char* bytes, std::size_t size);
using ReportPdfEntry = int (*)(const char* html, std::size_t htmlSize, ReportPdfSink sink, void* context,
                               char* error, std::size_t errorSize);

// The PDF of html through the module; fails, saying why, when the module
// cannot be found, trusted or loaded, or cannot draw.
os::Result<std::vector<std::uint8_t>> ReportPdfThroughModule(const std::string& html);

}  // namespace kesto::report
