// export PATH OUT: a stretch of the recording as a video (see
// jobs/export_job.h), and what went into it.
#include <cmath>
#include <cstdio>
#include <string>

#include "jobs/export_job.h"
#include "os/file.h"
#include "os/processors.h"
#include "tools/activity_lookup.h"
#include "tools/bound_options.h"
#include "tools/break_lines.h"
#include "tools/all_frames_option.h"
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

// Turns the export command's arguments into a jobs::ExportRequest, runs the job and tells what
// came of it. ExportCommand settles the command line first, then opens the recording; with
// --events-only it also scans for activity, and the events found become the pieces of the request.
// jobs::Export gets the request, and PrintReport tells its report as one JSON object or as lines
// of text. PrintReport reads the request too, so the request must stay as the job got it. Frames
// left out turn the exit status into a failure even though the report was printed.
const char* CodecName(const jobs::ExportReport& r) { return r.H264 ? "h264" : "mjpeg"; }

// Needs request.Format set, which ExportCommand sees to before the job runs. The JSON branch
// returns early, so the output stream gets one object and none of the text lines.
void PrintReport(Streams streams, bool json, const jobs::ExportRequest& request, const jobs::ExportReport& r) {
  const bool canTrack = jobs::CarriesTimeTrack(*request.Format);
  if (json) {
    JsonObject object;
    object.AddString("out", request.Out)
        .AddString("container", request.Format->Name)
        .AddString("codec", CodecName(r))
        .AddNumber("from", r.Span.First)
        .AddNumber("to", r.Span.Last)
        .AddNumber("frames", r.Written)
        .AddNumber("width", r.Width)
        .AddNumber("height", r.Height)
        .AddNumber("scaled", r.Scaled)
        .AddNumber("band_height", r.BandHeight)
        .AddNumber("skipped", r.Skipped.Frames.Count())
        .AddString("skipped_frames", r.Skipped.Frames.Text())
        .AddString("timing", r.Rate ? "constant" : "stamps");
    // A rate in the report means evenly spaced frames; without one the timing came from the
    // stamps. fps is then null rather than missing, while fps_rational comes only with a rate.
    if (r.Rate) {
      object.AddDecimal("fps", r.Rate->Value()).AddString("fps_rational", r.Rate->Text());
    } else {
      object.AddNull("fps");
    }
    object.AddDecimal("duration_seconds", r.DurationSeconds).AddNumber("gap_seconds", r.GapSeconds);
    AddBreaks(object, r.Breaks, r.BreakCount);
    object.AddBool("time_track", r.TimeTrack);
    if (r.H264) {
      object.AddString("time_at", std::string(video::TimePlaceText(r.Time)));
    } else {
      object.AddNull("time_at");
    }
    if (r.Start) {
      object.AddString("first_stamp", recording::IsoTimeText(*r.Start));
    } else {
      object.AddNull("first_stamp");
    }
    // The offset means something only beside a creation time, so the two are set or null together.
    if (r.CreationTime) {
      object.AddString("creation_time", *r.CreationTime).AddString("utc_offset", recording::UtcOffsetText(r.UtcOffsetSeconds));
    } else {
      object.AddNull("creation_time").AddNull("utc_offset");
    }
    AddProblems(object, r.Skipped);
    AddKeptIncomplete(object, r.Incomplete);
    streams.Out << object.Text() << "\n";
    return;
  }
  // The length is rounded to whole seconds here, halves away from zero: 12.5 is told as 13. The
  // JSON keeps the decimal value.
  streams.Out << "wrote " << Printable(request.Out) << ": " << r.Written << " frames of " << r.Span.First << " to "
              << r.Span.Last << (r.H264 ? " as H.264 with the time drawn in" : " as MJPEG, copied") << ", "
              << DurationText(std::llround(r.DurationSeconds)) << "\n";
  streams.Out << "picture: " << r.Width << "x" << r.Height << ", the first frame's";
  if (r.H264) streams.Out << "; frames of another size scaled into it: " << r.Scaled;
  streams.Out << "\n";
  if (r.H264) {
    // A band height of 0 means no lines were added below the picture, so the place inside it is
    // named instead.
    streams.Out << "time drawn: "
                << (r.BandHeight > 0 ? "in a band of " + std::to_string(r.BandHeight) + " lines below the picture"
                                     : "in the picture, " + std::string(video::TimePlaceText(r.Time)))
                << "\n";
  }
  if (r.Rate) {
    char rate[64];
    // Six significant digits, trailing zeros dropped: 30000/1001 prints as 29.97 and 25 as 25.
    std::snprintf(rate, sizeof rate, "%.6g", r.Rate->Value());
    streams.Out << "timing: a constant " << rate << " frames/s\n";
  } else {
    streams.Out << "timing: from the stamps, breaks (backwards, or gaps over " << DurationText(r.GapSeconds)
                << ") closed up";
    // The report has the gap that was used, the request the one asked for. With 60 asked and 30
    // used the note explains the difference; with 60 and 60 it is left out.
    if (r.GapSeconds < request.GapSeconds) {
      streams.Out << " (" << request.Format->Shown << " holds a frame at most " << DurationText(r.GapSeconds) << ")";
    }
    streams.Out << "\n";
  }
  // Chapters are claimed only if a break was crossed and the container passes the same test as for
  // the time track.
  streams.Out << "breaks crossed: " << r.BreakCount << (r.BreakCount > 0 && canTrack ? ", each a chapter" : "") << "\n";
  PrintBreakLines(streams.Out, r.Breaks, r.BreakCount, TextListLimit);
  if (r.TimeTrack) {
    streams.Out << "time track: each frame's date and time as subtitles\n";
  } else {
    // The first reason that holds is told: the container, then H.264, and what remains is put down
    // to the option. The text names AVI outright, so another container without a time track would
    // need its own wording.
    streams.Out << "time track: none"
                << (!canTrack ? " (AVI carries none)" : r.H264 ? " (the time is drawn into the video)" : " (--no-time-track)")
                << "\n";
  }
  streams.Out << "recording start: " << (r.Start ? TimeText(*r.Start) : std::string("unknown")) << "\n";
  if (r.CreationTime) {
    streams.Out << "creation time: " << *r.CreationTime << " (the start read as local time, UTC"
                << recording::UtcOffsetText(r.UtcOffsetSeconds) << ")\n";
  }
  if (!r.Skipped.Frames.Empty()) {
    streams.Out << "skipped, bad or unreadable: " << r.Skipped.Frames.Count() << " (" << r.Skipped.Frames.Text() << ")\n";
    PrintProblemLines(streams.Out, r.Skipped, TextListLimit);
  }
  PrintKeptIncomplete(streams.Out, r.Incomplete, TextListLimit);
}

}  // namespace

// The checks down to --region need only the command line and run before the recording is opened,
// so a mistyped option is told at once.
int ExportCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true},
                                    {"--to", true},
                                    {"--fps", true},
                                    {"--gap", true},
                                    {"--no-time-track", false},
                                    {"--h264", false},
                                    {"--time-at", true},
                                    {"--events-only", false},
                                    {"--region", true},
                                    {"--json", false},
                                    AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 2) return UsageError(streams, "export takes a path and an output file");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Ok()) return UsageError(streams, bounds.Error());
  const std::string& path = options.Positional()[0];
  jobs::ExportRequest request;
  request.Out = options.Positional()[1];
  // No window waits on kesto-tag: every processor judges frames.
  request.Threads = os::UsableProcessors();
  request.Format = jobs::ContainerOf(request.Out);
  // Must come before the checks below and PrintReport, which dereference Format.
  if (request.Format == nullptr) return UsageError(streams, "the output file must end in .mkv, .avi or .mp4");
  request.From = bounds->From;
  request.To = bounds->To;
  const auto gap = ParseGapOption(options, request.GapSeconds);
  if (!gap.Ok()) return UsageError(streams, gap.Error());
  request.GapSeconds = *gap;
  request.TimeTrack = !options.Has("--no-time-track");
  request.H264 = options.Has("--h264");
  if (request.H264 && !jobs::CarriesH264(*request.Format)) return UsageError(streams, "--h264 needs a .mkv or .mp4 file");
  // MJPEG frames are copied as they are, so there is no drawn time to place without --h264.
  if (const auto place = options.Value("--time-at")) {
    if (!request.H264) return UsageError(streams, "--time-at goes with --h264: only H.264 has the time drawn in");
    const auto parsed = video::ParseTimePlace(*place);
    if (!parsed) return UsageError(streams, "--time-at \"" + *place + "\" is not top-left, bottom-right or below");
    request.Time = *parsed;
  }
  if (const auto text = options.Value("--fps")) {
    request.Rate = jobs::ParseFrameRate(*text);
    // Going on with an empty rate would look the same as no --fps at all, and the video would be
    // timed from the stamps instead.
    if (!request.Rate) return UsageError(streams, "--fps \"" + *text + "\" is not a frame rate above 0 and up to 1000");
  }

  const auto region = ParseRegionOption(options);
  if (!region.Ok()) return UsageError(streams, region.Error());
  const bool eventsOnly = options.Has("--events-only");
  // The region is used only in the events branch below; without this check it would be dropped
  // silently.
  if (*region && !eventsOnly) return UsageError(streams, "--region goes with --events-only");

  const bool json = options.Has("--json");
  // Holds what a failure answer has in common, the output path. The pointer to it is null without
  // --json, which tells FailAnswering to print no object.
  JsonObject failed;
  failed.AddString("out", request.Out);
  JsonObject* answer = json ? &failed : nullptr;

  // Told before any work; the job refuses to replace it all the same.
  if (os::PathTaken(request.Out)) {
    return FailAnswering(streams, answer, os::Failure{request.Out + ": already exists; not replaced"});
  }
  recording::ReadableRecording recording;
  // This failed is an exit status, set when opening did not work. It hides the JSON object of the
  // same name only within this if.
  if (const auto failed = OpenForCommand(recording, path, options, streams, json)) return *failed;
  if (eventsOnly) {
    // The events as the activity command tells them for the same stretch,
    // each a piece of the video, as the window's export of events.
    const auto span = recording::ResolveFrameBounds(recording.Reader(), recording.TotalFrames(), request.From, request.To);
    if (!span.Ok()) return FailAnswering(streams, answer, os::Failure{path + ": " + span.Error()});
    auto activity = FindActivity(recording, *span, *region, streams);
    if (!activity.Ok()) return FailAnswering(streams, answer, activity.AsStatus());
    // Whether the region fits is known only once the recording has been looked at, so this usage
    // error comes later than the others.
    if (!activity->RegionFits.Ok()) return UsageError(streams, activity->RegionFits.Error());
    // Checked before the events are used: a scan cut short may lack some, and the video would pass
    // for complete. The signal comes from the scan's result, as the export's JobLine does not
    // exist yet.
    if (activity->Scan.Cancelled) {
      if (json) streams.Out << failed.AddString("error", request.Out + ": interrupted").Text() << "\n";
      return Interrupted(streams, request.Out, activity->Signal);
    }
    // Reads the scan, so it has to run before the scan is moved into the request below.
    auto pieces = EventPieces(activity->Scan, *region, path);
    if (!pieces.Ok()) return FailAnswering(streams, answer, pieces.AsStatus());
    request.Pieces = std::move(*pieces);
    // The frames the scan drew cleanly are not decoded again.
    request.Scanned = std::make_shared<const jobs::ActivityScan>(std::move(activity->Scan));
  }
  JobLine line(streams.Err, "export");
  const auto report = jobs::Export(recording, request, line.Control());
  // Ends the progress line before a failure or the closing message goes to the same error stream.
  line.Finish();
  if (!report.Ok()) return FailAnswering(streams, answer, report.AsStatus());
  // A stopped job still returns an Ok report, so this needs its own check, ahead of PrintReport,
  // which would tell it as finished.
  if (report->Cancelled) {
    if (json) streams.Out << failed.AddString("error", request.Out + ": interrupted").Text() << "\n";
    return Interrupted(streams, request.Out, line.Signal());
  }
  PrintReport(streams, json, request, *report);
  // Pieces are set only by --events-only, so a plain export skips this line.
  if (request.Pieces && !json) {
    const std::size_t events = request.Pieces->size();
    streams.Out << "the events alone: " << events << (events == 1 ? " event" : " events") << ", each a chapter\n";
  }
  // The video holds the rest; a script must still hear that it is not all.
  if (const std::int64_t left = report->Skipped.Frames.Count(); left > 0) {
    // Goes to the error stream with --json too, after the object. With 3 of 100 frames left out
    // the report is printed as usual, yet the status is ExitFailed.
    streams.Err << "kesto-tag: " << Printable(request.Out) << ": " << left << (left == 1 ? " frame" : " frames")
                << " of " << report->Span.First << " to " << report->Span.Last
                << " left out (bad, unreadable or not fit for the video); " << report->Written << " written\n";
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace kesto::tag
