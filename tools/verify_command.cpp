// verify PATH: reads every frame, header and JPEG data, and reports what is
// good, bad and unreadable and where the timeline breaks.
#include <optional>
#include <string>
#include <vector>

#include "tools/command_line.h"
#include "tools/frame_ranges.h"
#include "tools/interrupt.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/progress.h"
#include "tools/recording_reader.h"
#include "tools/timeline.h"

namespace kesto::tag {
namespace {

constexpr std::int64_t DefaultGapSeconds = 10;
// Lines of problems and breaks the text report shows; --json lists all.
constexpr std::size_t TextListLimit = 20;

struct StampedFrame {
  std::int32_t Frame = 0;
  StampTime When;
};

struct Problem {
  std::int32_t Frame = 0;
  std::string Where;
  std::string What;
};

struct Findings {
  FrameRanges Good, Bad, Unreadable, Impossible;
  std::optional<StampedFrame> First, Last;
  std::vector<Problem> Problems;
};

std::string Frames(std::int64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

JsonObject StampedJson(const std::optional<StampedFrame>& frame) {
  JsonObject json;
  if (frame) json.AddNumber("frame", frame->Frame).AddString("stamp", TimeText(frame->When));
  return json;
}

const char* BreakKind(const TimelineBreak& b) { return b.What == TimelineBreak::Backwards ? "backwards" : "gap"; }

void PrintJson(std::ostream& out, const RecordingReader& reader, recording::OpenResult result,
               const Findings& found, const Timeline& timeline, std::int64_t gap) {
  JsonObject json;
  json.AddString("path", reader.Path()).AddString("result", OpenResultName(result));
  json.AddNumber("total_frames", reader.TotalFrames());
  auto addStamped = [&](const char* key, const std::optional<StampedFrame>& frame) {
    if (frame) {
      json.AddObject(key, StampedJson(frame));
    } else {
      json.AddNull(key);
    }
  };
  addStamped("first", found.First);
  addStamped("last", found.Last);
  const struct {
    const char* Count;
    const char* List;
    const FrameRanges* Ranges;
  } sets[] = {{"good", "good_frames", &found.Good},
              {"bad", "bad_frames", &found.Bad},
              {"unreadable", "unreadable_frames", &found.Unreadable},
              {"impossible_stamps", "impossible_stamp_frames", &found.Impossible}};
  for (const auto& set : sets) json.AddNumber(set.Count, set.Ranges->Count()).AddString(set.List, set.Ranges->Text());
  json.AddNumber("gap_seconds", gap);
  std::vector<JsonObject> breaks;
  for (const TimelineBreak& b : timeline.Breaks()) {
    breaks.push_back(JsonObject()
                         .AddString("kind", BreakKind(b))
                         .AddNumber("from_frame", b.FromFrame)
                         .AddNumber("to_frame", b.ToFrame)
                         .AddString("from_stamp", TimeText(b.From))
                         .AddString("to_stamp", TimeText(b.To))
                         .AddNumber("seconds", b.Seconds()));
  }
  json.AddObjects("breaks", breaks);
  std::vector<JsonObject> problems;
  for (const Problem& p : found.Problems) {
    problems.push_back(JsonObject().AddNumber("frame", p.Frame).AddString("where", p.Where).AddString("problem", p.What));
  }
  json.AddObjects("problems", problems);
  out << json.Text() << "\n";
}

void PrintText(std::ostream& out, const RecordingReader& reader, recording::OpenResult result,
               const Findings& found, const Timeline& timeline, std::int64_t gap) {
  out << reader.Path() << ": " << OpenResultName(result) << " recording, " << Frames(reader.TotalFrames()) << "\n";
  auto stamped = [&](const char* label, const std::optional<StampedFrame>& frame) {
    out << label;
    if (frame) {
      out << TimeText(frame->When) << " (frame " << frame->Frame << ")\n";
    } else {
      out << "none\n";
    }
  };
  stamped("first stamp: ", found.First);
  stamped("last stamp:  ", found.Last);
  const std::pair<const char*, const FrameRanges*> sets[] = {
      {"good", &found.Good}, {"bad", &found.Bad}, {"unreadable", &found.Unreadable},
      {"impossible stamps", &found.Impossible}};
  for (const auto& [name, ranges] : sets) {
    out << name << ": " << Frames(ranges->Count());
    if (!ranges->Empty()) out << " (" << ranges->Text() << ")";
    out << "\n";
  }
  for (std::size_t i = 0; i < found.Problems.size() && i < TextListLimit; ++i) {
    const Problem& p = found.Problems[i];
    out << "  frame " << p.Frame << ": " << p.Where << ": " << p.What << "\n";
  }
  if (found.Problems.size() > TextListLimit) {
    out << "  ... and " << found.Problems.size() - TextListLimit << " more (--json lists all)\n";
  }
  const auto& breaks = timeline.Breaks();
  out << "timeline breaks (backwards, or gaps over " << DurationText(gap) << "): " << breaks.size() << "\n";
  for (std::size_t i = 0; i < breaks.size() && i < TextListLimit; ++i) {
    const TimelineBreak& b = breaks[i];
    out << "  frames " << b.FromFrame << " to " << b.ToFrame << ": "
        << (b.What == TimelineBreak::Backwards ? "back " + DurationText(-b.Seconds())
                                               : "gap of " + DurationText(b.Seconds()))
        << " (" << TimeText(b.From) << " to " << TimeText(b.To) << ")\n";
  }
  if (breaks.size() > TextListLimit) {
    out << "  ... and " << breaks.size() - TextListLimit << " more (--json lists all)\n";
  }
}

}  // namespace

int VerifyCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--gap", true}, {"--json", false}});
  if (!options.Problem().empty()) return UsageError(streams, options.Problem());
  if (options.Positional().size() != 1) return UsageError(streams, "verify takes one path");
  std::int64_t gap = DefaultGapSeconds;
  if (const auto text = options.Value("--gap")) {
    const auto seconds = ParseWholeNumber(*text);
    if (!seconds || *seconds < 0) return UsageError(streams, "--gap \"" + *text + "\" is not a number of seconds");
    gap = *seconds;
  }
  const bool json = options.Has("--json");
  const std::string& path = options.Positional()[0];

  RecordingReader reader;
  const recording::OpenResult result = reader.Open(path);
  if (result == recording::OpenUnknown) {
    if (json) streams.Out << JsonObject().AddString("path", path).AddString("result", "unknown").Text() << "\n";
    return Fail(streams, path, "not a recording");
  }

  const InterruptScope interrupt;
  Findings found;
  Timeline timeline(gap);
  const std::int32_t total = reader.TotalFrames();
  Progress progress(streams.Err, ErrorIsTerminal(), "verify", total);
  for (std::int32_t frame = 0; frame < total; ++frame) {
    if (interrupt.Requested()) {
      progress.Finish();
      return Interrupted(streams, path);
    }
    const FrameRead read = reader.ReadFrame(frame);
    switch (read.State) {
      case FrameState::Good: found.Good.Add(frame); break;
      case FrameState::Bad: found.Bad.Add(frame); break;
      case FrameState::Unreadable: found.Unreadable.Add(frame); break;
    }
    if (read.State != FrameState::Good) found.Problems.push_back({frame, reader.Where(read), read.Problem});
    // A stamp counts when the header is valid, whatever became of the data.
    if (read.HeaderValid) {
      if (read.When) {
        const StampedFrame stamped{frame, *read.When};
        if (!found.First) found.First = stamped;
        found.Last = stamped;
        timeline.Add(frame, *read.When);
      } else {
        found.Impossible.Add(frame);
      }
    }
    progress.Update(frame + 1);
  }
  progress.Finish();

  if (json) {
    PrintJson(streams.Out, reader, result, found, timeline, gap);
  } else {
    PrintText(streams.Out, reader, result, found, timeline, gap);
  }
  return found.Good.Count() == total ? ExitOk : ExitFailed;
}

}  // namespace kesto::tag
