// report PATH OUT.pdf|OUT.html [--json]: the recording's report as evidence,
// gathered once (jobs/report_job.h, its verify under the progress line and
// Ctrl-C) and written to a new OUT, never over one: an HTML page needing
// nothing else, or a PDF drawn from that page by the report's module.
// --json prints the same content as one JSON object.
#include <string>
#include <vector>

#include "jobs/report_job.h"
#include "os/output_file.h"
#include "os/file.h"
#include "report/report_pdf.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/options.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

enum class Form { Html, Pdf };

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         os::SameIgnoringAsciiCase(std::string_view(text).substr(text.size() - end.size()), end);
}

}  // namespace

int ReportCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 2)
    return UsageError(streams, "report takes a recording's path and OUT.pdf or OUT.html");
  const std::string& path = options.Positional()[0];
  const std::string& out = options.Positional()[1];
  Form form;
  if (EndsWith(out, ".pdf")) {
    form = Form::Pdf;
  } else if (EndsWith(out, ".html") || EndsWith(out, ".htm")) {
    form = Form::Html;
  } else {
    return UsageError(streams, "report writes OUT.pdf or OUT.html, not \"" + out + "\"");
  }
  // Said before the verify, not after it: the name will not free itself.
  if (os::PathTaken(out)) return Fail(streams, out, "already exists; not replaced");

  jobs::ReportRequest request;
  request.Path = path;
  request.Program = "kesto-tag";
  request.Version = KESTO_VERSION;
  request.Notes = jobs::NotesStore::OfUser();
  request.Cache = jobs::ActivityCache::OfUser();
  JobLine line(streams.Err, "report");
  const auto content = jobs::GatherReport(request, line.Control());
  line.Finish();
  if (!content.Ok()) return Fail(streams, content.AsStatus());
  if (content->Cancelled) return Interrupted(streams, path, line.Signal());

  const std::string html = jobs::ReportHtml(*content);
  os::Status written;
  if (form == Form::Html) {
    written = os::WriteNewOutput(out, {reinterpret_cast<const std::uint8_t*>(html.data()), html.size()});
  } else {
    const auto pdf = report::ReportPdfThroughModule(html);
    if (!pdf.Ok()) return Fail(streams, out, pdf.Error());
    written = os::WriteNewOutput(out, *pdf);
  }
  if (!written.Ok()) return Fail(streams, out, written.Error());
  if (options.Has("--json")) {
    streams.Out << jobs::ReportJson(*content) << "\n";
  } else {
    streams.Out << Printable(out) << ": report of " << Printable(content->Folder) << " written\n";
  }
  return ExitOk;
}

}  // namespace kesto::tag
