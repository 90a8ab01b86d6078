// extract PATH --dir OUT: every good frame of a stretch as a JPEG file
// (see jobs/extract_job.h); the report of what was written and skipped.
// A folder that holds files already is written into only when asked.
#include <string>

#include "jobs/extract_job.h"
#include "os/file.h"
#include "tools/bound_options.h"
#include "tools/all_frames_option.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/problem_lines.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

// Also used for a job that stopped partway: ExtractCommand then adds the error to this object, so
// the script still learns which frames were written.
JsonObject ReportJson(const std::string& folder, const jobs::ExtractReport& report) {
  JsonObject json;
  json.AddString("dir", folder)
      .AddNumber("from", report.Span.First)
      .AddNumber("to", report.Span.Last)
      .AddNumber("written", report.Written.Count())
      .AddString("written_frames", report.Written.Text())
      .AddNumber("skipped", report.Skipped.Frames.Count())
      .AddString("skipped_frames", report.Skipped.Frames.Text());
  AddProblems(json, report.Skipped);
  AddKeptIncomplete(json, report.Incomplete);
  return json;
}

void PrintText(std::ostream& out, const std::string& folder, const jobs::ExtractReport& report) {
  const recording::FrameSpan& span = report.Span;
  // Only a count of exactly 1 takes the singular, so nothing written reads "0 frames", and the
  // line then ends after the folder without a list.
  out << "wrote " << report.Written.Count() << (report.Written.Count() == 1 ? " frame" : " frames") << " of "
      << span.First << " to " << span.Last << " into " << Printable(folder);
  if (!report.Written.Empty()) out << ": " << report.Written.Text();
  out << "\n";
  if (!report.Skipped.Frames.Empty()) {
    out << "not written: " << report.Skipped.Frames.Count() << " (" << report.Skipped.Frames.Text() << ")\n";
    PrintProblemLines(out, report.Skipped);
  }
  PrintKeptIncomplete(out, report.Incomplete, TextListLimit);
}

}  // namespace

int ExtractCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--dir", true}, {"--into-existing", false},
                                    {"--json", false}, AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "extract takes one path");
  if (!options.Has("--dir")) return UsageError(streams, "extract needs --dir FOLDER");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Ok()) return UsageError(streams, bounds.Error());
  const std::string& path = options.Positional()[0];
  const jobs::ExtractRequest request{bounds->From, bounds->To, *options.Value("--dir")};
  // Pictures scattered among a folder's own files (a mistyped --dir, the
  // root) are hard to pick out again: such a folder is taken only when the
  // user says so.
  if (!options.Has("--into-existing") && os::IsDirectory(request.Folder) &&
      !os::FolderEntries(request.Folder).empty()) {
    return UsageError(streams, request.Folder + " holds files already; give --into-existing to add the pictures to them");
  }

  const bool json = options.Has("--json");

  recording::ReadableRecording recording;
  if (const auto failed = OpenForCommand(recording, path, options, streams, json)) return *failed;
  JobLine line(streams.Err, "extract");
  const auto report = jobs::Extract(recording, request, line.Control());
  line.Finish();
  if (!report.Ok()) {
    JsonObject answer;
    answer.AddString("dir", request.Folder);
    return FailAnswering(streams, json ? &answer : nullptr, report.AsStatus());
  }
  JsonObject answer = ReportJson(request.Folder, *report);
  if (!report->Stopped.Ok()) return FailAnswering(streams, json ? &answer : nullptr, report->Stopped);
  if (json) {
    streams.Out << answer.Text() << "\n";
  } else {
    PrintText(streams.Out, request.Folder, *report);
  }
  if (report->Cancelled) return Interrupted(streams, path, line.Signal());
  // A good frame whose file was already there leaves the folder short of
  // what was asked; bad frames are what verify tells.
  if (report->NotReplaced == 0) return ExitOk;
  return Fail(streams, request.Folder,
              std::to_string(report->NotReplaced) + " good frame(s) not written: their files are already there");
}

}  // namespace kesto::tag
