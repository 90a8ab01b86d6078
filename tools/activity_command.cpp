// activity PATH: when something happened in a stretch of footage from a
// still camera (see jobs/activity_job.h), one line per event; the scan is
// kept in the user's cache folder, so asking again, about any region,
// answers at once.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "jobs/activity_job.h"
#include "recording/frame_bounds.h"
#include "tools/activity_lookup.h"
#include "tools/bound_options.h"
#include "tools/all_frames_option.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/problem_lines.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

using jobs::ActivityEvent;
using jobs::ActivityScan;
using jobs::PictureRegion;
using recording::IsoTimeText;
using recording::TimeText;

// share is a fraction of one, not a percentage: 0.125 gives "12.5%".
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100);
  return text;
}

std::string WhenText(const std::optional<recording::StampTime>& when) { return when ? TimeText(*when) : "no stamp"; }

// Both end frames belong to the event, hence the + 1: frames 10 to 14 are 5 frames. The
// subtraction is done in 64 bits so that it cannot overflow a 32-bit frame number. With a stamp at
// both ends the duration between them leads and the count follows in brackets; with either one
// lacking, the count stands alone.
std::string LengthText(const ActivityEvent& event) {
  const std::int64_t frames = std::int64_t{event.LastFrame} - event.FirstFrame + 1;
  std::string text = std::to_string(frames) + (frames == 1 ? " frame" : " frames");
  if (event.FirstStamp && event.LastStamp) {
    text = recording::DurationText((*event.LastStamp - *event.FirstStamp).count()) + " (" + text + ")";
  }
  return text;
}

// A view for the two printers, not a copy: apart from Cached its members are references, so the
// path, scan, region and events must outlive it. ActivityCommand keeps them as locals until the
// printing is done.
struct Answer {
  const std::string& Path;
  const ActivityScan& Scan;
  const std::optional<PictureRegion>& Region;
  const std::vector<ActivityEvent>& Events;
  bool Cached;
};

// What is unknown is written as null rather than left out, so region, width, height and both
// stamps are there in every answer and a script can rely on the keys.
JsonObject AnswerJson(const Answer& a) {
  JsonObject json;
  json.AddString("path", a.Path)
      .AddNumber("from", a.Scan.Span.First)
      .AddNumber("to", a.Scan.Span.Last)
      .AddNumber("frames", a.Scan.Track.Size());
  if (a.Region) {
    json.AddString("region", a.Region->Text());
  } else {
    json.AddNull("region");
  }
  if (const auto& grid = a.Scan.Track.Grid()) {
    json.AddNumber("width", grid->Width).AddNumber("height", grid->Height);
  } else {
    json.AddNull("width").AddNull("height");
  }
  json.AddBool("cached", a.Cached).AddBool("interrupted", a.Scan.Cancelled);
  std::vector<JsonObject> events;
  for (const ActivityEvent& event : a.Events) {
    JsonObject one;
    one.AddNumber("first_frame", event.FirstFrame).AddNumber("last_frame", event.LastFrame);
    // The pairs hold pointers to the event's optionals, so *when is the optional and **when the
    // stamp in it. One loop thus gives first_stamp and last_stamp the same null rule.
    for (const auto& [key, when] : {std::pair{"first_stamp", &event.FirstStamp}, std::pair{"last_stamp", &event.LastStamp}}) {
      if (*when) {
        one.AddString(key, IsoTimeText(**when));
      } else {
        one.AddNull(key);
      }
    }
    // The peak stays a fraction here, 0.125 where the text output says "12.5%".
    one.AddDecimal("peak", event.Peak).AddNumber("peak_frame", event.PeakFrame);
    events.push_back(one);
  }
  json.AddObjects("events", events);
  json.AddNumber("skipped", a.Scan.Skipped.Frames.Count()).AddString("skipped_frames", a.Scan.Skipped.Frames.Text());
  AddProblems(json, a.Scan.Skipped);
  return json;
}

// Events are numbered from 1 and the summary line comes after them, so a scan without events still
// prints "0 events" with its span and its skipped count. Problem lines are cut at TextListLimit
// here, whereas AnswerJson passes no limit.
void PrintText(std::ostream& out, const Answer& a) {
  for (std::size_t i = 0; i < a.Events.size(); ++i) {
    const ActivityEvent& e = a.Events[i];
    out << "event " << i + 1 << ": frames " << e.FirstFrame << " to " << e.LastFrame << ", " << WhenText(e.FirstStamp)
        << " to " << WhenText(e.LastStamp) << ", " << LengthText(e) << ", peak " << Percent(e.Peak) << " (frame "
        << e.PeakFrame << ")\n";
  }
  const auto& grid = a.Scan.Track.Grid();
  out << a.Events.size() << (a.Events.size() == 1 ? " event" : " events") << " in " << a.Scan.Track.Size()
      << " frames of " << a.Scan.Span.First << " to " << a.Scan.Span.Last << " of " << Printable(a.Path) << ", "
      << (a.Region ? "region " + a.Region->Text() : std::string("the whole picture"));
  if (grid) out << " of " << grid->Width << "x" << grid->Height;
  out << (a.Cached ? " (kept from an earlier scan)" : "") << "; skipped (bad, unreadable, incomplete): "
      << a.Scan.Skipped.Frames.Count();
  if (!a.Scan.Skipped.Frames.Empty()) out << " (" << a.Scan.Skipped.Frames.Text() << ")";
  out << "\n";
  PrintProblemLines(out, a.Scan.Skipped, TextListLimit);
}

}  // namespace

// The order matters: option texts are checked before the recording is opened, but --from and --to
// become frame numbers only afterwards, since a time has to be looked up among the recording's
// stamps.
int ActivityCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--from", true}, {"--to", true}, {"--region", true}, {"--json", false},
                                    AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "activity takes one path");
  const auto bounds = ParseBoundOptions(options);
  if (!bounds.Ok()) return UsageError(streams, bounds.Error());
  const auto region = ParseRegionOption(options);
  if (!region.Ok()) return UsageError(streams, region.Error());
  const std::string& path = options.Positional()[0];
  const bool json = options.Has("--json");
  // Used for failures alone: it holds the path, and FailAnswering adds the error. A successful
  // answer is built afresh by AnswerJson.
  JsonObject failed;
  failed.AddString("path", path);
  JsonObject* answer = json ? &failed : nullptr;

  recording::ReadableRecording recording;
  // This inner failed is an exit status that hides the JsonObject of the same name within the if.
  // The complaint has been told by then, so the status is just passed on.
  if (const auto failed = OpenForCommand(recording, path, options, streams, json)) return *failed;
  const auto span =
      recording::ResolveFrameBounds(recording.Reader(), recording.TotalFrames(), bounds->From, bounds->To);
  if (!span.Ok()) return FailAnswering(streams, answer, os::Failure{path + ": " + span.Error()});

  const auto activity = FindActivity(recording, *span, *region, streams);
  if (!activity.Ok()) return FailAnswering(streams, answer, activity.AsStatus());
  // A region outside the picture ends as a wrong command line, not as a failed scan, and has to be
  // ruled out before Scan is read.
  if (!activity->RegionFits.Ok()) return UsageError(streams, activity->RegionFits.Error());
  const ActivityScan* scan = &activity->Scan;
  // Events are worked out from the track here, for a kept scan and a new one alike, so both give
  // their answer by the same path.
  const auto events = jobs::EventsIn(scan->Track, *region);
  if (!events.Ok()) return FailAnswering(streams, answer, os::Failure{path + ": " + events.Error()});
  const Answer found{path, *scan, *region, *events, activity->Cached};
  if (json) {
    streams.Out << AnswerJson(found).Text() << "\n";
  } else {
    PrintText(streams.Out, found);
  }
  // A script still gets what was found until the stop.
  if (scan->Cancelled) return Interrupted(streams, path, activity->Signal);
  return ExitOk;
}

}  // namespace kesto::tag
