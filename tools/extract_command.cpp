// extract PATH --dir OUT: every good frame of a stretch as a JPEG file
// (see jobs/extract_job.h); the report of what was written and skipped.
#include <string>

#include "jobs/extract_job.h"
#include "tools/bound_options.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/problem_lines.h"

namespace kesto::tag {
namespace {

void PrintReport(Streams streams, bool json, const std::string& folder, const jobs::ExtractReport& report) {
  const recording::FrameSpan& span = report.Span;
  if (json) {
    streams.Out << JsonObject()
                       .AddString("dir", folder)
                       .AddNumber("from", span.First)
                       .AddNumber("to", span.Last)
                       .AddNumber("written", report.Written.Count())
                       .AddString("written_frames", report.Written.Text())
                       .AddNumber("skipped", report.Skipped.Frames.Count())
                       .AddString("skipped_frames", report.Skipped.Frames.Text())
                       .AddObjects("problems", ProblemObjects(report.Skipped.Problems))
                       .Text()
                << "\n";
    return;
  }
  streams.Out << "wrote " << report.Written.Count() << (report.Written.Count() == 1 ? " frame" : " frames") << " of "
              << span.First << " to " << span.Last << " into " << folder;
  if (!report.Written.Empty()) streams.Out << ": " << report.Written.Text();
  streams.Out << "\n";
  if (!report.Skipped.Frames.Empty()) {
    streams.Out << "not written, not good: " << report.Skipped.Frames.Count() << " ("
                << report.Skipped.Frames.Text() << ")\n";
    PrintProblemLines(streams.Out, report.Skipped.Problems);
  }
}

}  // namespace

int ExtractCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--dir", true}, {"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "extract takes one path");
  if (!options.Has("--dir")) return UsageError(streams, "extract needs --dir FOLDER");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Ok()) return UsageError(streams, bounds.Error());
  const std::string& path = options.Positional()[0];
  const jobs::ExtractRequest request{bounds->From, bounds->To, *options.Value("--dir")};

  recording::ReadableRecording recording;
  if (recording.Open(path) == recording::OpenUnknown) return Fail(streams, path, "not a recording");
  JobLine line(streams.Err, "extract");
  const auto report = jobs::Extract(recording, request, line.Control());
  line.Finish();
  if (!report.Ok()) return Fail(streams, report.AsStatus());
  PrintReport(streams, options.Has("--json"), request.Folder, *report);
  if (report->Cancelled) return Interrupted(streams, path);
  if (!report->Stopped.Ok()) return Fail(streams, report->Stopped);
  return ExitOk;
}

}  // namespace kesto::tag
