// export PATH OUT: a stretch of the recording as an MJPEG video, the JPEG
// data of each good frame copied into the container unchanged.
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "tools/command_line.h"
#include "tools/frame_bounds.h"
#include "tools/frame_ranges.h"
#include "tools/interrupt.h"
#include "recording/jpeg_header.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/output_file.h"
#include "tools/progress.h"
#include "tools/recording_reader.h"
#include "tools/timeline.h"
#include "tools/video_writer.h"

namespace kesto::tag {
namespace {

// Steps between frames longer than this do not count as recording time.
constexpr std::int64_t RateGapSeconds = 10;
constexpr double MaxFrameRate = 1000;

struct Container {
  const char* Extension;
  const char* Name;  // libavformat's
};
constexpr Container Containers[] = {{".mkv", "matroska"}, {".avi", "avi"}, {".mp4", "mp4"}};

const Container* ContainerOf(const std::string& path) {
  for (const Container& c : Containers) {
    const std::size_t length = std::char_traits<char>::length(c.Extension);
    if (path.size() > length && ::strcasecmp(path.c_str() + path.size() - length, c.Extension) == 0) return &c;
  }
  return nullptr;
}

struct FrameRate {
  int Num = 1;
  int Den = 1;
  double Value() const { return static_cast<double>(Num) / Den; }
  std::string Text() const { return std::to_string(Num) + "/" + std::to_string(Den); }
};

FrameRate Reduced(std::int64_t num, std::int64_t den) {
  const std::int64_t divisor = std::gcd(num, den);
  num /= divisor;
  den /= divisor;
  // Keep both in int for the container, losing a little precision if need be.
  while (num > 1000000 || den > 1000000) {
    num = (num + 1) / 2;
    den = (den + 1) / 2;
  }
  return {static_cast<int>(num), static_cast<int>(den)};
}

// "--fps" as a positive decimal number, kept to a thousandth.
std::optional<FrameRate> ParseFrameRate(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !(value > 0) || value > MaxFrameRate) return std::nullopt;
  const auto thousandths = static_cast<std::int64_t>(std::llround(value * 1000));
  if (thousandths == 0) return std::nullopt;
  return Reduced(thousandths, 1000);
}

// The rate the stamps tell: frames per second of recording in the stretches
// between breaks. When no time passes in any stretch (every stamp alike, or
// every step a break) the stamps tell nothing and one frame per second is
// taken.
FrameRate RateFromStamps(const Timeline& timeline) {
  const std::int64_t stretches = timeline.StretchFrames() > 0 ? static_cast<std::int64_t>(timeline.Breaks().size()) + 1 : 0;
  if (timeline.StretchSeconds() <= stretches) return {1, 1};
  return Reduced(timeline.StretchFrames(), timeline.StretchSeconds());
}

struct Skipped {
  std::int32_t Frame = 0;
  std::string Where;
  std::string What;
};

struct Result {
  std::string Out;
  const Container* Format = nullptr;
  FrameSpan Span;
  FrameRate Rate;
  bool RateGiven = false;
  std::optional<StampTime> Start;
  std::int64_t Written = 0;
  FrameRanges SkippedFrames;
  std::vector<Skipped> Problems;
};

void PrintResult(Streams streams, bool json, const Result& r) {
  const double seconds = static_cast<double>(r.Written) / r.Rate.Value();
  if (json) {
    std::vector<JsonObject> problems;
    for (const Skipped& s : r.Problems) {
      problems.push_back(JsonObject().AddNumber("frame", s.Frame).AddString("where", s.Where).AddString("problem", s.What));
    }
    JsonObject object;
    object.AddString("out", r.Out)
        .AddString("container", r.Format->Name)
        .AddNumber("from", r.Span.First)
        .AddNumber("to", r.Span.Last)
        .AddNumber("frames", r.Written)
        .AddNumber("skipped", r.SkippedFrames.Count())
        .AddString("skipped_frames", r.SkippedFrames.Text())
        .AddDecimal("fps", r.Rate.Value())
        .AddString("fps_rational", r.Rate.Text())
        .AddString("fps_from", r.RateGiven ? "option" : "stamps")
        .AddDecimal("duration_seconds", seconds);
    if (r.Start) {
      object.AddString("creation_time", TimeText(*r.Start));
    } else {
      object.AddNull("creation_time");
    }
    streams.Out << object.AddObjects("problems", problems).Text() << "\n";
    return;
  }
  char rate[64];
  std::snprintf(rate, sizeof rate, "%.6g frames/s", r.Rate.Value());
  streams.Out << "wrote " << r.Out << ": " << r.Written << " frames of " << r.Span.First << " to " << r.Span.Last
              << " as MJPEG at " << rate << (r.RateGiven ? "" : " (from the stamps)") << ", "
              << DurationText(std::llround(seconds)) << "\n";
  streams.Out << "recording start: " << (r.Start ? TimeText(*r.Start) : std::string("unknown")) << "\n";
  if (!r.SkippedFrames.Empty()) {
    streams.Out << "skipped, not good: " << r.SkippedFrames.Count() << " (" << r.SkippedFrames.Text() << ")\n";
    for (const Skipped& s : r.Problems) streams.Out << "  frame " << s.Frame << ": " << s.Where << ": " << s.What << "\n";
  }
}

}  // namespace

int ExportCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--fps", true}, {"--json", false}});
  if (!options.Problem().empty()) return UsageError(streams, options.Problem());
  if (options.Positional().size() != 2) return UsageError(streams, "export takes a path and an output file");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Problem.empty()) return UsageError(streams, bounds.Problem);
  Result result;
  const std::string& path = options.Positional()[0];
  result.Out = options.Positional()[1];
  result.Format = ContainerOf(result.Out);
  if (result.Format == nullptr) return UsageError(streams, "the output file must end in .mkv, .avi or .mp4");
  if (const auto text = options.Value("--fps")) {
    const auto rate = ParseFrameRate(*text);
    if (!rate) return UsageError(streams, "--fps \"" + *text + "\" is not a frame rate above 0 and up to 1000");
    result.Rate = *rate;
    result.RateGiven = true;
  }
  const bool json = options.Has("--json");

  struct stat existing {};
  if (::lstat(result.Out.c_str(), &existing) == 0) return Fail(streams, result.Out, "already exists; not replaced");
  RecordingReader reader;
  if (reader.Open(path) == recording::OpenUnknown) return Fail(streams, path, "not a recording");
  result.Span = ResolveFrameBounds(reader, bounds.From, bounds.To);
  if (!result.Span.Problem.empty()) return Fail(streams, path, result.Span.Problem);
  std::string problem;
  const std::unique_ptr<VideoWriter> writer = LoadVideoWriter(problem);
  if (!writer) return Fail(streams, VideoModulePath(), problem);

  const InterruptScope interrupt;
  // The headers first: the rate and the start time go into the container
  // before any frame.
  Timeline timeline(RateGapSeconds);
  for (std::int32_t frame = result.Span.First; frame <= result.Span.Last; ++frame) {
    if (interrupt.Requested()) return Interrupted(streams, result.Out);
    const FrameHeaderRead read = reader.ReadHeader(frame);
    if (read.State != FrameState::Good || !read.When) continue;
    if (!result.Start) result.Start = read.When;
    timeline.Add(frame, *read.When);
  }
  if (!result.RateGiven) result.Rate = RateFromStamps(timeline);

  OutputFile out;
  bool begun = false;
  Progress progress(streams.Err, ErrorIsTerminal(), "export",
                    static_cast<std::int64_t>(result.Span.Last) - result.Span.First + 1);
  // Clears the progress line before a complaint goes to the same terminal.
  auto fail = [&](const std::string& where, const std::string& what) {
    progress.Finish();
    return Fail(streams, where, what);
  };
  for (std::int32_t frame = result.Span.First; frame <= result.Span.Last; ++frame) {
    if (interrupt.Requested()) {
      progress.Finish();
      return Interrupted(streams, result.Out);
    }
    const FrameRead read = reader.ReadFrame(frame);
    if (read.State != FrameState::Good) {
      result.SkippedFrames.Add(frame);
      result.Problems.push_back({frame, reader.Where(read), read.Problem});
      continue;
    }
    if (!begun) {
      VideoSettings settings;
      settings.Container = result.Format->Name;
      const auto size = recording::JpegPictureSize(read.Jpeg);
      if (!size) return fail(reader.Where(read), "its JPEG data gives no picture size; cannot start the video");
      settings.Width = size->Width;
      settings.Height = size->Height;
      settings.FrameRateNum = result.Rate.Num;
      settings.FrameRateDen = result.Rate.Den;
      if (result.Start) {
        settings.DateText = TimeText(*result.Start);
        settings.CreationTime = settings.DateText.substr(0, 10) + "T" + settings.DateText.substr(11) + ".000000Z";
      }
      problem = out.Create(result.Out);
      if (!problem.empty()) return fail(result.Out, problem);
      if (!writer->Begin(out.Descriptor(), settings)) return fail(result.Out, "cannot start the video: " + writer->Error());
      begun = true;
    }
    if (!writer->AddFrame(read.Jpeg)) {
      return fail(result.Out, "cannot write frame " + std::to_string(frame) + ": " + writer->Error());
    }
    ++result.Written;
    progress.Update(static_cast<std::int64_t>(frame) - result.Span.First + 1);
  }
  progress.Finish();
  if (!begun) {
    return Fail(streams, path,
                "no good frame from " + std::to_string(result.Span.First) + " to " + std::to_string(result.Span.Last));
  }
  if (!writer->Finish()) return Fail(streams, result.Out, "cannot finish the video: " + writer->Error());
  if (interrupt.Requested()) return Interrupted(streams, result.Out);
  if (out.Publish(problem) != OutputFile::Outcome::Published) return Fail(streams, result.Out, problem);
  PrintResult(streams, json, result);
  return ExitOk;
}

}  // namespace kesto::tag
