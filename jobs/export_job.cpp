#include "jobs/export_job.h"

#include <charconv>
#include <cmath>
#include <numeric>
#include <strings.h>

#include "jobs/good_frames.h"
#include "jobs/video_writer.h"
#include "platform/output_file.h"
#include "recording/jpeg_header.h"

namespace kesto::jobs {
namespace {

using platform::Failure;

// Steps between frames longer than this do not count as recording time.
constexpr std::int64_t RateGapSeconds = 10;
constexpr double MaxFrameRate = 1000;

constexpr Container Containers[] = {{".mkv", "matroska"}, {".avi", "avi"}, {".mp4", "mp4"}};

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

VideoSettings SettingsFor(const ExportRequest& request, const ExportReport& report,
                          const recording::PictureSize& size) {
  VideoSettings settings;
  settings.Container = request.Format->Name;
  settings.Width = size.Width;
  settings.Height = size.Height;
  settings.FrameRateNum = report.Rate->Num;
  settings.FrameRateDen = report.Rate->Den;
  if (report.Start) {
    settings.DateText = recording::TimeText(*report.Start);
    settings.CreationTime = settings.DateText.substr(0, 10) + "T" + settings.DateText.substr(11) + ".000000Z";
  }
  return settings;
}

}  // namespace

bool CarriesTimeTrack(const Container& format) { return std::string_view(format.Name) != "avi"; }
bool CarriesH264(const Container& format) { return CarriesTimeTrack(format); }

const Container* ContainerOf(const std::string& path) {
  for (const Container& c : Containers) {
    const std::size_t length = std::char_traits<char>::length(c.Extension);
    if (path.size() > length && ::strcasecmp(path.c_str() + path.size() - length, c.Extension) == 0) return &c;
  }
  return nullptr;
}

std::optional<FrameRate> ParseFrameRate(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || !(value > 0) || value > MaxFrameRate) return std::nullopt;
  const auto thousandths = static_cast<std::int64_t>(std::llround(value * 1000));
  if (thousandths == 0) return std::nullopt;
  return Reduced(thousandths, 1000);
}

FrameRate RateFromStamps(const recording::Timeline& timeline) {
  // Each stretch counts its first second in full; only time beyond that
  // tells a rate.
  const std::int64_t stretches =
      timeline.StretchFrames() > 0 ? timeline.BreakCount() + 1 : 0;
  if (timeline.StretchSeconds() <= stretches) return {1, 1};
  return Reduced(timeline.StretchFrames(), timeline.StretchSeconds());
}

platform::Result<ExportReport> Export(recording::ReadableRecording& recording, const ExportRequest& request,
                                      const JobControl& control) {
  recording::FrameReader& reader = recording.Reader();
  const std::string& path = recording.Path();
  const auto span = recording::ResolveFrameBounds(reader, recording.TotalFrames(), request.From, request.To);
  if (!span.Ok()) return Failure{path + ": " + span.Error()};
  auto writer = LoadVideoWriter();
  if (!writer.Ok()) return Failure{writer.Error()};

  ExportReport report;
  report.Span = *span;
  // The headers first: the rate and the start time go into the container
  // before any frame.
  recording::Timeline timeline(RateGapSeconds);
  for (std::int32_t frame = span->First; frame <= span->Last; ++frame) {
    if (control.Cancelled()) {
      report.Cancelled = true;
      return report;
    }
    const recording::FrameHeaderRead read = reader.ReadHeader(frame);
    if (read.State != recording::FrameState::Good || !read.When) continue;
    if (!report.Start) report.Start = read.When;
    timeline.Add(frame, *read.When);
  }
  report.Rate = request.Rate.value_or(RateFromStamps(timeline));

  const std::string& out = request.Out;
  platform::OutputFile file;
  bool begun = false;
  // The container starts with the first good frame: its size is the video's.
  const auto addFrame = [&](const recording::FrameRead& read) -> platform::Status {
    if (!begun) {
      const auto size = recording::JpegPictureSize(read.Jpeg);
      if (!size) {
        return Failure{reader.Where(read) + ": its JPEG data gives no picture size; cannot start the video"};
      }
      const platform::Status created = file.Create(out);
      if (!created.Ok()) return Failure{out + ": " + created.Error()};
      const platform::Status started = (*writer)->Begin(file.Descriptor(), SettingsFor(request, report, *size));
      if (!started.Ok()) return Failure{out + ": cannot start the video: " + started.Error()};
      begun = true;
    }
    const platform::Status added = (*writer)->AddFrame(read.Jpeg);
    if (!added.Ok()) {
      return Failure{out + ": cannot write frame " + std::to_string(read.Frame) + ": " + added.Error()};
    }
    ++report.Written;
    return {};
  };
  const WalkEnd end = ForEachGoodFrame(reader, *span, control, report.Skipped, addFrame);
  if (!end.Stopped.Ok()) return Failure{end.Stopped.Error()};
  if (end.Cancelled) {
    report.Cancelled = true;
    return report;
  }
  if (!begun) {
    return Failure{path + ": no good frame from " + std::to_string(span->First) + " to " + std::to_string(span->Last)};
  }
  const platform::Status finished = (*writer)->Finish();
  if (!finished.Ok()) return Failure{out + ": cannot finish the video: " + finished.Error()};
  if (control.Cancelled()) {
    report.Cancelled = true;
    return report;
  }
  const platform::Status published = file.Publish();
  if (!published.Ok()) return Failure{out + ": " + published.Error()};
  return report;
}

}  // namespace kesto::jobs
