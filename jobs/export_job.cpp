#include "jobs/export_job.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

#include "jobs/clip_timing.h"
#include "jobs/showable_frames.h"
#include "jobs/time_cue.h"
#include "video/video_writer.h"
#include "os/output_file.h"
#include "recording/jpeg_header.h"

namespace kesto::jobs {
namespace {

using os::Failure;

// At this limit ParseFrameRate passes Reduced a numerator of 1000000 at most, so a parsed rate is
// never halved there.
constexpr double MaxFrameRate = 1000;

// Headers asked of the system ahead of the timing pass: read one by one, a
// cold card would be waited for on each.
constexpr std::int32_t AheadFrames = 256;

// matroska's 64-bit times hold a frame for any step a stamp can make.
constexpr Container Containers[] = {{".mkv", "matroska", "mkv", MillisecondTicks, recording::LongestStampStepSeconds},
                                    {".avi", "avi", "AVI", MillisecondTicks, AviLongestHoldSeconds},
                                    {".mp4", "mp4", "mp4", FineTicks, Mp4LongestHoldSeconds}};

// The two must not both be zero, as their divisor would be. For 2 frames in 66667 us,
// 2000000/66667 has no common divisor and is halved once to 1000000/33334.
FrameRate Reduced(std::int64_t num, std::int64_t den) {
  const std::int64_t divisor = std::gcd(num, den);
  num /= divisor;
  den /= divisor;
  // Keep both in int for the container, losing a little precision if need be.
  while (num > 1000000 || den > 1000000) {
    // Rounding up keeps a small side from reaching 0 while the large one is still being halved.
    num = (num + 1) / 2;
    den = (den + 1) / 2;
  }
  return {static_cast<int>(num), static_cast<int>(den)};
}

video::VideoSettings SettingsFor(const ExportRequest& request, const ExportReport& report, const ClipPlan& plan) {
  video::VideoSettings settings;
  settings.Container = request.Format->Name;
  settings.TickNum = static_cast<int>(plan.TickNum);
  settings.TickDen = static_cast<int>(plan.TickDen);
  if (request.Rate) {
    settings.FrameRateNum = request.Rate->Num;
    settings.FrameRateDen = request.Rate->Den;
  }
  const FrameRate average = Reduced(static_cast<std::int64_t>(plan.Frames.size()) * MicrosPerSecond,
                                    std::max<std::int64_t>(plan.DurationUs(), 1));
  settings.AverageRateNum = average.Num;
  settings.AverageRateDen = average.Den;
  settings.H264 = report.H264;
  settings.Time = request.Time;
  settings.TimeTrack = report.TimeTrack;
  // AVI has no chapters.
  if (CarriesTimeTrack(*request.Format)) {
    for (const ClipChapter& c : plan.Chapters) settings.Chapters.push_back({c.StartUs, c.EndUs, c.Title});
  }
  if (report.Start) settings.DateText = recording::TimeText(*report.Start);
  if (report.CreationTime) settings.CreationTime = report.CreationTime->substr(0, 19) + ".000000Z";
  return settings;
}

// The pieces of span to write: the ones asked for, cut to it, in order and
// apart; the whole span when none are asked for.
std::vector<recording::FrameSpan> PiecesOf(const recording::FrameSpan& span,
                                           const std::optional<std::vector<recording::FrameSpan>>& asked) {
  // An empty list is not the same as none: it yields no pieces, and Export then fails.
  if (!asked) return {span};
  std::vector<recording::FrameSpan> pieces;
  for (recording::FrameSpan piece : *asked) {
    piece.First = std::max(piece.First, span.First);
    piece.Last = std::min(piece.Last, span.Last);
    // A piece wholly outside the span has its ends crossed by the cut and drops out here.
    if (piece.First <= piece.Last) pieces.push_back(piece);
  }
  std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.First < b.First; });
  std::vector<recording::FrameSpan> apart;
  for (const recording::FrameSpan& piece : pieces) {
    // Touching pieces are joined too: 10-20 and 21-30 become 10-30, with no chapter between.
    // Without this, overlapping pieces would bring a frame up twice and out of the plan's order.
    if (!apart.empty() && piece.First <= apart.back().Last + 1) {
      apart.back().Last = std::max(apart.back().Last, piece.Last);
    } else {
      apart.push_back(piece);
    }
  }
  return apart;
}

// Whether scan compared the frame read, so that its picture drew cleanly
// there, and its slot still holds the real stamp the scan saw: the same
// data.
bool ScannedClean(const ActivityScan& scan, const recording::FrameRead& read) {
  const ActivityTrack& track = scan.Track;
  const std::int64_t index = std::int64_t{read.Frame} - track.FirstFrame();
  if (index < 0 || index >= track.Size() || !read.When) return false;
  const auto at = static_cast<std::int32_t>(index);
  return track.StateOf(at) != FrameActivity::Skipped && track.StampOf(at) == read.When;
}

}  // namespace

// SettingsFor also asks this about chapters, and CarriesH264 follows it, so a container added to
// the table gets all three unless it is named "avi".
bool CarriesTimeTrack(const Container& format) { return std::string_view(format.Name) != "avi"; }
bool CarriesH264(const Container& format) { return CarriesTimeTrack(format); }

const Container* ContainerOf(const std::string& path) {
  for (const Container& c : Containers) {
    const std::size_t length = std::char_traits<char>::length(c.Extension);
    if (path.size() > length && os::SameIgnoringAsciiCase(std::string_view(path).substr(path.size() - length), c.Extension)) {
      return &c;
    }
  }
  return nullptr;
}

std::optional<FrameRate> ParseFrameRate(const std::string& text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be the number, so "25fps" is refused; the negated comparison also turns
  // away NaN.
  if (text.empty() || error != std::errc() || stop != end || !(value > 0) || value > MaxFrameRate) return std::nullopt;
  // 29.97 becomes 29970/1000 and then 2997/100; 0.0004 rounds to no thousandths and is refused
  // below.
  const auto thousandths = static_cast<std::int64_t>(std::llround(value * 1000));
  if (thousandths == 0) return std::nullopt;
  return Reduced(thousandths, 1000);
}

os::Result<ExportReport> Export(recording::ReadableRecording& recording, const ExportRequest& request,
                                      const JobControl& control) {
  recording::FrameReader& reader = recording.Reader();
  const std::string& path = recording.Path();
  const std::string& out = request.Out;
  if (request.H264 && !CarriesH264(*request.Format)) return Failure{out + ": H.264 goes into mkv or mp4 only"};
  const auto span = recording::ResolveFrameBounds(reader, recording.TotalFrames(), request.From, request.To);
  if (!span.Ok()) return Failure{path + ": " + span.Error()};
  auto writer = video::LoadVideoWriter();
  if (!writer.Ok()) return Failure{writer.Error()};

  const std::vector<recording::FrameSpan> pieces = PiecesOf(*span, request.Pieces);
  if (pieces.empty()) {
    return Failure{path + ": no chosen piece between frames " + std::to_string(span->First) + " and " +
                   std::to_string(span->Last)};
  }

  ExportReport report;
  report.Span = *span;
  report.Rate = request.Rate;
  report.GapSeconds = std::min(request.GapSeconds, request.Format->LongestHoldSeconds);
  report.H264 = request.H264;
  report.Time = request.Time;
  // An H.264 picture has the time drawn in; a time track would show it twice.
  report.TimeTrack = request.TimeTrack && CarriesTimeTrack(*request.Format) && !request.H264;
  // The headers first: every frame's time, the chapters and the start go
  // into the container before any frame.
  std::optional<std::pair<int, int>> rate;
  if (request.Rate) rate = std::pair{request.Rate->Num, request.Rate->Den};
  ClipTiming timing(report.GapSeconds, rate, request.Format->TickLimit);
  for (const recording::FrameSpan& piece : pieces) {
    bool pieceBegun = false;
    for (std::int32_t frame = piece.First; frame <= piece.Last; ++frame) {
      if (control.Cancelled()) {
        report.Cancelled = true;
        return report;
      }
      // The next run's headers are asked for while this one's are read.
      if (const std::int32_t into = frame - piece.First; into % AheadFrames == 0) {
        const std::int64_t end =
            std::min<std::int64_t>(std::int64_t{piece.Last} + 1, std::int64_t{frame} + 2 * AheadFrames);
        reader.AdviseHeaders(into == 0 ? frame : frame + AheadFrames, static_cast<std::int32_t>(end));
      }
      const recording::FrameHeaderRead read = reader.ReadHeader(frame);
      if (read.State != recording::FrameState::Good) continue;
      // Its picture is read after this pass: asked for now, it comes in
      // beside the headers.
      reader.AdviseJpeg(read);
      if (!report.Start) report.Start = read.When;
      timing.Add(frame, read.When, read.Stamp, !pieceBegun && request.Pieces.has_value());
      pieceBegun = true;
    }
  }
  const ClipPlan plan = std::move(timing).Plan();
  report.Breaks = plan.Timeline.Breaks();
  report.BreakCount = plan.Timeline.BreakCount();
  if (report.Start) {
    if (const auto local = recording::ReadAsLocalTime(*report.Start)) {
      report.CreationTime = recording::IsoTimeText(local->Utc) + "Z";
      report.UtcOffsetSeconds = local->OffsetSeconds;
    }
  }

  os::OutputFile file;
  bool begun = false;
  std::int64_t videoStartUs = 0;  // the first written frame's place in the clip: the video's zero
  std::size_t planned = 0;  // the plan's next entry
  // A closed-up break told on the first frame after it that goes in: the
  // frame it came before may have been left out.
  std::int64_t closedUp = 0;
  // The container starts with the first frame the writer takes: its size is
  // the video's.
  const auto addFrame = [&](const recording::FrameRead& read) -> os::Status {
    for (; planned < plan.Frames.size() && plan.Frames[planned].Frame < read.Frame; ++planned) {
      if (plan.Frames[planned].ClosedUpSeconds != 0) closedUp = plan.Frames[planned].ClosedUpSeconds;
    }
    if (planned == plan.Frames.size() || plan.Frames[planned].Frame != read.Frame) {
      report.Skipped.Add(read.Frame, reader.Where(read), "its slot changed while exporting");
      return {};
    }
    const auto size = recording::JpegPictureSize(read.Jpeg);
    if (!size && !request.H264) {
      report.Skipped.Add(read.Frame, reader.Where(read), "its JPEG data gives no picture size");
      return {};
    }
    if (!begun) {
      const os::Status created = file.Create(out);
      if (!created.Ok()) return Failure{out + ": " + created.Error()};
      const os::Status started = (*writer)->Begin(file.File(), SettingsFor(request, report, plan));
      if (!started.Ok()) return Failure{out + ": cannot start the video: " + started.Error()};
      begun = true;
    }
    const ClipFrame& at = plan.Frames[planned++];
    if (at.ClosedUpSeconds != 0) closedUp = at.ClosedUpSeconds;
    const std::string stamp = ShownStamp(read.Stamp);
    const std::string cue =
        TimeCue(stamp, read.Frame, read.State == recording::FrameState::Incomplete, report.Written > 0 ? closedUp : 0);
    const auto added = (*writer)->AddFrame({read.Jpeg, size.value_or(recording::PictureSize{}), at.Start, at.Duration,
                                            at.StartUs, at.DurationUs, stamp, read.Frame, cue});
    if (!added.Ok()) {
      return Failure{out + ": cannot write frame " + std::to_string(read.Frame) + ": " + added.Error()};
    }
    if (!added->Written) {
      report.Skipped.Add(read.Frame, reader.Where(read), added->WhyNot);
      return {};
    }
    if (report.Written++ == 0) videoStartUs = at.StartUs;
    closedUp = 0;
    if (added->Scaled) ++report.Scaled;
    return {};
  };
  std::function<bool(const recording::FrameRead&)> scannedClean;
  if (request.Scanned) {
    scannedClean = [&scan = *request.Scanned](const recording::FrameRead& read) { return ScannedClean(scan, read); };
  }
  const WalkEnd end = ForEachShowableFrame(recording, pieces, request.Threads, control, report.Skipped,
                                           report.Incomplete, addFrame, scannedClean);
  if (!end.Stopped.Ok()) return Failure{end.Stopped.Error()};
  if (end.Cancelled) {
    report.Cancelled = true;
    return report;
  }
  if (!begun || report.Written == 0) {
    return Failure{path + ": no good frame from " + std::to_string(span->First) + " to " + std::to_string(span->Last)};
  }
  report.DurationSeconds = static_cast<double>(plan.DurationUs() - videoStartUs) / MicrosPerSecond;
  report.Width = (*writer)->Size().Width;
  report.Height = (*writer)->Size().Height;
  report.BandHeight = (*writer)->BandHeight();
  const os::Status finished = (*writer)->Finish();
  if (!finished.Ok()) return Failure{out + ": cannot finish the video: " + finished.Error()};
  if (control.Cancelled()) {
    report.Cancelled = true;
    return report;
  }
  const os::Status published = file.Publish();
  if (!published.Ok()) return Failure{out + ": " + published.Error()};
  return report;
}

}  // namespace kesto::jobs
