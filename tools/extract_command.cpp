// extract PATH --dir OUT: every good frame of a stretch as a JPEG file,
// byte for byte the slot's data, named after its stamp and frame number.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/command_line.h"
#include "tools/frame_bounds.h"
#include "tools/frame_ranges.h"
#include "tools/interrupt.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/output_file.h"
#include "tools/progress.h"
#include "tools/recording_reader.h"

namespace kesto::tag {
namespace {

struct Skipped {
  std::int32_t Frame = 0;
  std::string Where;
  std::string What;
};

struct Report {
  FrameRanges Written;
  FrameRanges SkippedFrames;
  std::vector<Skipped> Problems;
};

void PrintReport(Streams streams, bool json, const std::string& folder, const FrameSpan& span, const Report& report) {
  if (json) {
    std::vector<JsonObject> problems;
    for (const Skipped& s : report.Problems) {
      problems.push_back(JsonObject().AddNumber("frame", s.Frame).AddString("where", s.Where).AddString("problem", s.What));
    }
    streams.Out << JsonObject()
                       .AddString("dir", folder)
                       .AddNumber("from", span.First)
                       .AddNumber("to", span.Last)
                       .AddNumber("written", report.Written.Count())
                       .AddString("written_frames", report.Written.Text())
                       .AddNumber("skipped", report.SkippedFrames.Count())
                       .AddString("skipped_frames", report.SkippedFrames.Text())
                       .AddObjects("problems", problems)
                       .Text()
                << "\n";
    return;
  }
  streams.Out << "wrote " << report.Written.Count() << (report.Written.Count() == 1 ? " frame" : " frames") << " of "
              << span.First << " to " << span.Last << " into " << folder;
  if (!report.Written.Empty()) streams.Out << ": " << report.Written.Text();
  streams.Out << "\n";
  if (!report.SkippedFrames.Empty()) {
    streams.Out << "not written, not good: " << report.SkippedFrames.Count() << " (" << report.SkippedFrames.Text()
                << ")\n";
    for (const Skipped& s : report.Problems) streams.Out << "  frame " << s.Frame << ": " << s.Where << ": " << s.What << "\n";
  }
}

// The player's snapshot base name (YYMMDD_HHMMSS_) then the frame number:
// unique within a recording, and in time order wherever the clock was.
std::string ExtractedFileName(const recording::FrameStamp& stamp, std::int32_t frame) {
  return stamp.BaseName + "frame" + std::to_string(frame) + ".jpg";
}

}  // namespace

int ExtractCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--dir", true}, {"--json", false}});
  if (!options.Problem().empty()) return UsageError(streams, options.Problem());
  if (options.Positional().size() != 1) return UsageError(streams, "extract takes one path");
  if (!options.Has("--dir")) return UsageError(streams, "extract needs --dir FOLDER");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Problem.empty()) return UsageError(streams, bounds.Problem);
  const std::string& path = options.Positional()[0];
  const std::string folder = *options.Value("--dir");
  const bool json = options.Has("--json");

  RecordingReader reader;
  if (reader.Open(path) == recording::OpenUnknown) return Fail(streams, path, "not a recording");
  const FrameSpan span = ResolveFrameBounds(reader, bounds.From, bounds.To);
  if (!span.Problem.empty()) return Fail(streams, path, span.Problem);

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error || !std::filesystem::is_directory(folder)) {
    return Fail(streams, folder, "cannot create the folder" + (error ? ": " + error.message() : std::string()));
  }
  const std::string prefix = folder.back() == '/' ? folder : folder + "/";

  const InterruptScope interrupt;
  Report report;
  Progress progress(streams.Err, ErrorIsTerminal(), "extract", static_cast<std::int64_t>(span.Last) - span.First + 1);
  for (std::int32_t frame = span.First; frame <= span.Last; ++frame) {
    if (interrupt.Requested()) {
      progress.Finish();
      PrintReport(streams, json, folder, span, report);
      return Interrupted(streams, path);
    }
    const FrameRead read = reader.ReadFrame(frame);
    if (read.State != FrameState::Good) {
      report.SkippedFrames.Add(frame);
      report.Problems.push_back({frame, reader.Where(read), read.Problem});
    } else {
      const std::string name = prefix + ExtractedFileName(read.Stamp, frame);
      OutputFile out;
      std::string problem = out.Create(name);
      if (problem.empty()) problem = out.Write(read.Jpeg);
      if (problem.empty() && out.Publish(problem) == OutputFile::Outcome::Published) {
        report.Written.Add(frame);
      } else {
        progress.Finish();
        PrintReport(streams, json, folder, span, report);
        return Fail(streams, name, problem);
      }
    }
    progress.Update(static_cast<std::int64_t>(frame) - span.First + 1);
  }
  progress.Finish();
  PrintReport(streams, json, folder, span, report);
  return ExitOk;
}

}  // namespace kesto::tag
