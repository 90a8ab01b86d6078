// export PATH OUT: a stretch of the recording as an MJPEG video (see
// jobs/export_job.h), and what went into it.
#include <cmath>
#include <cstdio>
#include <string>

#include "jobs/export_job.h"
#include "platform/posix_file.h"
#include "tools/bound_options.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/problem_lines.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

using recording::DurationText;
using recording::TimeText;

void PrintReport(Streams streams, bool json, const jobs::ExportRequest& request, const jobs::ExportReport& r) {
  const double seconds = static_cast<double>(r.Written) / r.Rate->Value();
  if (json) {
    JsonObject object;
    object.AddString("out", request.Out)
        .AddString("container", request.Format->Name)
        .AddNumber("from", r.Span.First)
        .AddNumber("to", r.Span.Last)
        .AddNumber("frames", r.Written)
        .AddNumber("skipped", r.Skipped.Frames.Count())
        .AddString("skipped_frames", r.Skipped.Frames.Text())
        .AddDecimal("fps", r.Rate->Value())
        .AddString("fps_rational", r.Rate->Text())
        .AddString("fps_from", request.Rate ? "option" : "stamps")
        .AddDecimal("duration_seconds", seconds);
    if (r.Start) {
      object.AddString("creation_time", recording::IsoTimeText(*r.Start));
    } else {
      object.AddNull("creation_time");
    }
    AddProblems(object, r.Skipped);
    streams.Out << object.Text() << "\n";
    return;
  }
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.6g frames/s", r.Rate->Value());
  streams.Out << "wrote " << Printable(request.Out) << ": " << r.Written << " frames of " << r.Span.First << " to "
              << r.Span.Last << " as MJPEG at " << rate << (request.Rate ? "" : " (from the stamps)") << ", "
              << DurationText(std::llround(seconds)) << "\n";
  streams.Out << "recording start: " << (r.Start ? TimeText(*r.Start) : std::string("unknown")) << "\n";
  if (!r.Skipped.Frames.Empty()) {
    streams.Out << "skipped, not good: " << r.Skipped.Frames.Count() << " (" << r.Skipped.Frames.Text() << ")\n";
    PrintProblemLines(streams.Out, r.Skipped);
  }
}

}  // namespace

int ExportCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--fps", true}, {"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 2) return UsageError(streams, "export takes a path and an output file");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Ok()) return UsageError(streams, bounds.Error());
  const std::string& path = options.Positional()[0];
  jobs::ExportRequest request;
  request.Out = options.Positional()[1];
  request.Format = jobs::ContainerOf(request.Out);
  if (request.Format == nullptr) return UsageError(streams, "the output file must end in .mkv, .avi or .mp4");
  request.From = bounds->From;
  request.To = bounds->To;
  if (const auto text = options.Value("--fps")) {
    request.Rate = jobs::ParseFrameRate(*text);
    if (!request.Rate) return UsageError(streams, "--fps \"" + *text + "\" is not a frame rate above 0 and up to 1000");
  }

  const bool json = options.Has("--json");
  JsonObject failed;
  failed.AddString("out", request.Out);
  JsonObject* answer = json ? &failed : nullptr;

  // Told before any work; the job refuses to replace it all the same.
  if (platform::PathTaken(request.Out)) {
    return FailAnswering(streams, answer, platform::Failure{request.Out + ": already exists; not replaced"});
  }
  recording::ReadableRecording recording;
  if (recording.Open(path) == recording::OpenUnknown) return NoRecording(streams, path, json);
  JobLine line(streams.Err, "export");
  const auto report = jobs::Export(recording, request, line.Control());
  line.Finish();
  if (!report.Ok()) return FailAnswering(streams, answer, report.AsStatus());
  if (report->Cancelled) {
    if (json) streams.Out << failed.AddString("error", request.Out + ": interrupted").Text() << "\n";
    return Interrupted(streams, request.Out);
  }
  PrintReport(streams, json, request, *report);
  return ExitOk;
}

}  // namespace kesto::tag
