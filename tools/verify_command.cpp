// verify PATH: reads every frame, header and JPEG data, decodes it as the
// window does unless --quick, and reports what is good, incomplete, bad and
// unreadable and where the timeline breaks. Anything but good fails, and so
// does a recording without frames, where nothing was checked.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jobs/stale_index.h"
#include "jobs/verify_job.h"
#include "recording/frame_bounds.h"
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

using jobs::StampedFrame;
using jobs::VerifyFindings;
using recording::DurationText;
using recording::FrameRanges;
using recording::IsoTimeText;
using recording::ReadableRecording;
using recording::TimeText;

constexpr std::int64_t DefaultGapSeconds = 10;

// Only exactly 1 takes the singular: 0 gives "0 frames".
std::string Frames(std::int64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

// Without a frame the object stays empty. FindingsJson therefore asks for it only when there is
// one, and writes null otherwise.
JsonObject StampedJson(const std::optional<StampedFrame>& frame) {
  JsonObject json;
  if (frame) json.AddNumber("frame", frame->Frame).AddString("stamp", IsoTimeText(frame->When));
  return json;
}


// One builder for finished, interrupted and empty recordings alike, so a script meets the same
// keys whichever way the command ended.
JsonObject FindingsJson(const ReadableRecording& recording, const VerifyFindings& found,
                        const jobs::VerifyRequest& request, const jobs::StaleIndex& stale) {
  JsonObject json;
  json.AddString("path", recording.Path()).AddString("result", recording::OpenResultName(recording.Result()));
  json.AddNumber("total_frames", recording.TotalFrames());
  // "all-frames" with --all-frames, else "index".
  json.AddString("numbering", recording.All() != nullptr ? "all-frames" : "index");
  // The key is written even without a frame, as null, so that a reader need not test whether
  // "first" and "last" exist.
  auto addStamped = [&](const char* key, const std::optional<StampedFrame>& frame) {
    if (frame) {
      json.AddObject(key, StampedJson(frame));
    } else {
      json.AddNull(key);
    }
  };
  addStamped("first", found.First);
  addStamped("last", found.Last);
  // Each row gives two keys, the set's size and its frames as text, such as "bad" and
  // "bad_frames". The pointers lead into found and are used only within this call.
  const struct {
    const char* Count;
    const char* List;
    const FrameRanges* Ranges;
  } sets[] = {{"good", "good_frames", &found.Good},
              {"incomplete", "incomplete_frames", &found.Incomplete},
              {"bad", "bad_frames", &found.Bad},
              {"unreadable", "unreadable_frames", &found.Unreadable},
              {"impossible_stamps", "impossible_stamp_frames", &found.Impossible}};
  for (const auto& set : sets) json.AddNumber(set.Count, set.Ranges->Count()).AddString(set.List, set.Ranges->Text());
  json.AddNumber("gap_seconds", request.GapSeconds);
  // Lets a reader tell an "incomplete" of 0 found by decoding from one under --quick, where no
  // picture was decoded.
  json.AddString("check", request.Check == jobs::FrameCheck::Picture ? "picture" : "slot");
  json.AddBool("interrupted", found.Cancelled);
  json.AddBool("stale_index", stale.Stale).AddNumber("stale_frames", stale.Frames);
  AddBreaks(json, found.Timeline.Breaks(), found.Timeline.BreakCount());
  AddProblems(json, found.NotGood);
  // Frames that decoded with a warning go in under keys of their own, apart from the problems
  // added just above.
  AddProblems(json, found.Warned, IncompleteKeys);
  return json;
}

// Runs only after a check that was not interrupted, so it has no words for a partial result. It
// does run for a recording without frames, before VerifyCommand fails that one.
void PrintText(std::ostream& out, const ReadableRecording& recording, const VerifyFindings& found,
               const jobs::VerifyRequest& request, const jobs::StaleIndex& stale) {
  out << Printable(recording.Path()) << ": " << recording::OpenResultName(recording.Result()) << " recording, "
      << Frames(recording.TotalFrames()) << (recording.All() != nullptr ? ", every frame on the card numbered" : "")
      << "\n";
  // Without this line, "incomplete: 0 frames" below would read as the outcome of decoding.
  if (request.Check == jobs::FrameCheck::Slot) {
    out << "check: slots only (--quick); pictures not decoded, so none is found incomplete or undrawable\n";
  }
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
      {"good", &found.Good}, {"incomplete", &found.Incomplete}, {"bad", &found.Bad}, {"unreadable", &found.Unreadable},
      {"impossible stamps", &found.Impossible}};
  for (const auto& [name, ranges] : sets) {
    out << name << ": " << Frames(ranges->Count());
    // An empty set has no ranges to name, so it prints as "bad: 0 frames" without empty brackets.
    if (!ranges->Empty()) out << " (" << ranges->Text() << ")";
    out << "\n";
  }
  // TextListLimit is handed to the problem, warning and break lists of this report; FindingsJson
  // passes no such limit for its own.
  PrintProblemLines(out, found.NotGood, TextListLimit);
  if (!found.Warned.Frames.Empty()) {
    out << "incomplete pictures (shown, but the decoder warned):\n";
    PrintProblemLines(out, found.Warned, TextListLimit);
  }
  const auto& breaks = found.Timeline.Breaks();
  const std::int64_t breakCount = found.Timeline.BreakCount();
  out << "timeline breaks (backwards, or gaps over " << DurationText(request.GapSeconds) << "): " << breakCount << "\n";
  PrintBreakLines(out, breaks, breakCount, TextListLimit);
  if (stale.Stale) {
    out << "stale index: " << Frames(stale.Frames)
        << " after the newest it admits go on from it, numbered as the oldest or not at all (see survey)\n";
  }
}

}  // namespace

// The arguments are judged in full before the recording is opened, so a wrong command line costs
// no reading. Then come the frame check, the search for a stale index and the answer. Out carries
// only that answer; progress goes to Err.
int VerifyCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--gap", true}, {"--quick", false}, {"--json", false}, AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "verify takes one path");
  jobs::VerifyRequest request;
  const auto gap = ParseGapOption(options, DefaultGapSeconds);
  // gap holds either a number or an error, so it may be read only after this test.
  if (!gap.Ok()) return UsageError(streams, gap.Error());
  request.GapSeconds = *gap;
  // Without --quick the request keeps its default, the check that decodes pictures.
  if (options.Has("--quick")) request.Check = jobs::FrameCheck::Slot;
  const bool json = options.Has("--json");
  // Refers into options, which lives to the end of the function, as the messages below need.
  const std::string& path = options.Positional()[0];

  ReadableRecording recording;
  // A value here means the command is over, and is its exit code. The options go along because
  // this function does not look at --all-frames itself, though the numbering and the frame total
  // depend on it.
  if (const auto failed = OpenForCommand(recording, path, options, streams, json)) return *failed;

  JobLine line(streams.Err, "verify");
  const VerifyFindings found = jobs::Verify(recording, request, line.Control());
  jobs::StaleIndex stale;
  // After a cancelled check the second search is skipped. stale then keeps its initial values, and
  // those go into the interrupted answer.
  if (!found.Cancelled) {
    const auto buffer = std::make_unique<recording::FrameBuffer>();
    // Heard stopping, but not shown: the progress line is verify's.
    stale = jobs::FindStaleIndex(recording.Set(), *buffer, -1, {nullptr, line.Control().Cancel});
  }
  // Ended before anything is written to Out, since both streams may be the same terminal.
  line.Finish();
  // Ctrl-C can also come during the second search, when found is already complete, so both are
  // asked.
  if (found.Cancelled || !stale.Finished) {
    // A script still gets its answer: what was read until then.
    if (json) streams.Out << FindingsJson(recording, found, request, stale).Text() << "\n";
    return Interrupted(streams, path, line.Signal());
  }
  // Comes before the test for an empty recording, so that a person sees the report in that case
  // too, followed by the failure.
  if (!json) PrintText(streams.Out, recording, found, request, stale);
  JsonObject answer = FindingsJson(recording, found, request, stale);
  // A recording without frames proves nothing: a script must not take it
  // for a sound card.
  if (recording.TotalFrames() == 0) {
    // Without this case 0 good frames of 0 would compare equal below and return ExitOk.
    return FailAnswering(streams, json ? &answer : nullptr,
                         os::Failure{path + ": nothing checked: the recording has no frames"});
  }
  if (json) streams.Out << answer.Text() << "\n";
  // Every numbered frame must be good: 99 good of 100 gives ExitFailed, whatever is wrong with the
  // last. Timeline breaks and a stale index are reported, but do not change the exit code.
  return found.Good.Count() == recording.TotalFrames() ? ExitOk : ExitFailed;
}

}  // namespace kesto::tag
