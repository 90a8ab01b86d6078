// Loads the report's PDF module and draws a report's page through it.
#include "report/report_pdf.h"

#include "os/trusted_module.h"

namespace kesto::report {
namespace {

constexpr const char* ModuleName = KESTO_REPORT_MODULE_FILE;  // "kesto-report-pdf.so"

// Appends, so the bytes may come in one piece or several. context has to be the vector handed over
// with this function; the cast cannot check it.
void Collect(void* context, const char* bytes, std::size_t size) {
  auto& pdf = *static_cast<std::vector<std::uint8_t>*>(context);
  pdf.insert(pdf.end(), bytes, bytes + size);
}

}  // namespace

os::Result<std::vector<std::uint8_t>> ReportPdfThroughModule(const std::string& html) {
  const auto found = os::LoadOwnModuleEntry(ModuleName, "report's PDF writer", KESTO_REPORT_PDF_ENTRY);
  if (!found.Ok()) return os::Failure{found.Error()};
  const auto entry = reinterpret_cast<ReportPdfEntry>(found->Entry);
  std::vector<std::uint8_t> pdf;
  // Starts as zeros, so the message below ends properly even if the module writes no reason.
  char error[512] = {};
  // On failure, bytes already collected are dropped with pdf.
  if (entry(html.data(), html.size(), Collect, &pdf, error, sizeof error) != 0) {
    return os::Failure{std::string("cannot draw the report's PDF: ") + error};
  }
  return pdf;
}

}  // namespace kesto::report
