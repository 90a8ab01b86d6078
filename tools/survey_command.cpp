// survey PATH: every slot of every data file in the recording's folder, and
// each frame the recording leaves unnumbered with its place, stamp and the
// reason; whether the index is stale.
#include <cstdio>
#include <string>
#include <vector>

#include "jobs/survey_job.h"
#include "recording/stamp_time.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "tools/terminal_text.h"

namespace kesto::tag {
namespace {

using jobs::Survey;
using jobs::SurveyedFrame;

// The bare name for the text table, where the JSON gives the file's path instead. file must be a
// valid index into DataFileNames.
std::string FileName(int file) { return recording::DataFileNames[static_cast<std::size_t>(file)]; }

// Builds the answer for finished and cancelled surveys alike; "interrupted" at the end tells a
// reader whether the counts cover the whole recording.
JsonObject SurveyJson(const std::string& path, const Survey& survey) {
  JsonObject json;
  json.AddString("path", path).AddString("result", recording::OpenResultName(survey.Result));
  json.AddNumber("total_frames", survey.TotalFrames);
  json.AddNumber("slots", survey.Slots)
      .AddNumber("frames", static_cast<std::int64_t>(survey.Frames.size()))
      .AddNumber("numbered", survey.Numbered)
      .AddBool("stale_index", survey.Stale.Stale)
      .AddNumber("stale_frames", survey.Stale.Frames);
  std::vector<JsonObject> files;
  for (const jobs::SurveyedFile& file : survey.Files) {
    JsonObject row;
    // "outside" is derived, not stored: a file with 120 frames of which 100 are numbered gives 20.
    row.AddNumber("file", file.File)
        .AddString("path", file.Path)
        .AddNumber("slots", file.Slots)
        .AddNumber("frames", file.Frames)
        .AddNumber("numbered", file.Numbered)
        .AddNumber("outside", file.Frames - file.Numbered);
    files.push_back(std::move(row));
  }
  json.AddObjects("files", files);
  // Present only when something could not be read, unlike "files" and "outside", which are written
  // even when empty.
  if (!survey.Unreadable.empty()) json.AddStrings("unreadable", survey.Unreadable);
  std::vector<JsonObject> outside;
  for (const SurveyedFrame& frame : survey.Frames) {
    // A frame that has a number is part of the recording's own order; only those without one are
    // listed.
    if (frame.Frame) continue;
    JsonObject row;
    row.AddNumber("file", frame.File).AddNumber("slot", frame.Slot);
    if (frame.When) {
      row.AddString("stamp", recording::IsoTimeText(*frame.When));
    } else {
      row.AddNull("stamp");  // the bytes name no real date-time
    }
    row.AddString("reason", recording::StandingName(frame.Standing));
    outside.push_back(std::move(row));
  }
  json.AddObjects("outside", outside);
  json.AddBool("interrupted", survey.Cancelled);
  return json;
}

// The text form of a finished survey: a summary line, a table with one row per data file and a
// total row, the unreadable entries, the index's state, then one line for each unnumbered frame.
// Paths and unreadable entries go through Printable before they reach the terminal.
void PrintText(std::ostream& out, const std::string& path, const Survey& survey) {
  out << Printable(path) << ": " << recording::OpenResultName(survey.Result) << " recording, " << survey.TotalFrames
      << (survey.TotalFrames == 1 ? " frame" : " frames") << " numbered\n";
  char line[128];
  // The column widths here are repeated in the row formats below; change them together or the
  // table no longer lines up.
  std::snprintf(line, sizeof line, "%-14s %8s %8s %8s %8s\n", "file", "slots", "frames", "numbered", "outside");
  out << line;
  for (const jobs::SurveyedFile& file : survey.Files) {
    std::snprintf(line, sizeof line, "%-14s %8u %8u %8u %8u\n", FileName(file.File).c_str(), file.Slots, file.Frames,
                  file.Numbered, file.Frames - file.Numbered);
    out << line;
  }
  const auto frames = static_cast<long long>(survey.Frames.size());
  // The total row takes its figures from the survey as a whole, not by adding up the rows above.
  // The casts make each argument match %lld whatever integer type the field has.
  std::snprintf(line, sizeof line, "%-14s %8lld %8lld %8lld %8lld\n", "all", static_cast<long long>(survey.Slots),
                frames, static_cast<long long>(survey.Numbered), frames - static_cast<long long>(survey.Numbered));
  out << line;
  for (const std::string& unreadable : survey.Unreadable) out << Printable(unreadable) << "\n";
  if (survey.Stale.Stale) {
    out << "stale index: " << survey.Stale.Frames
        << " frames after the newest the index admits go on from it, numbered as the oldest or not at all\n";
  } else {
    out << "stale index: no\n";
  }
  out << "outside the numbering: " << frames - survey.Numbered << "\n";
  for (const SurveyedFrame& frame : survey.Frames) {
    if (frame.Frame) continue;
    // The stamp text comes from the frame's header without a look at When, so a line is printed
    // even for a stamp that names no real date-time, where the JSON has null.
    std::snprintf(line, sizeof line, "  %-14s slot %6u  %s  %s\n", FileName(frame.File).c_str(), frame.Slot,
                  recording::StampText(frame.Header).c_str(), recording::StandingName(frame.Standing));
    out << line;
  }
}

}  // namespace

// Checks the arguments, runs the survey under a progress line and a signal catcher, then answers
// in one of three ways: failed, cancelled or complete. Only a complete survey returns ExitOk.
int SurveyCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "survey takes one path");
  const bool json = options.Has("--json");
  const std::string& path = options.Positional()[0];

  JobLine line(streams.Err, "survey");
  const auto survey = jobs::SurveyRecording(path, line.Control());
  // Clears the status line before any of the branches below prints, so that no answer or error
  // lands on top of it.
  line.Finish();
  if (!survey.Ok()) {
    // With --json a failure is still answered by an object, which names the path; in text mode the
    // null pointer means there is no object to fill.
    JsonObject answer;
    answer.AddString("path", path);
    return FailAnswering(streams, json ? &answer : nullptr, os::Failure{survey.Error()});
  }
  // A cancelled survey still holds what was gathered so far. With --json that part is printed,
  // marked "interrupted": true; in text mode no table appears, as its totals would look final. The
  // signal that stopped the job is handed on to Interrupted.
  if (survey->Cancelled) {
    if (json) streams.Out << SurveyJson(path, *survey).Text() << "\n";
    return Interrupted(streams, path, line.Signal());
  }
  if (json) {
    streams.Out << SurveyJson(path, *survey).Text() << "\n";
  } else {
    PrintText(streams.Out, path, *survey);
  }
  return ExitOk;
}

}  // namespace kesto::tag
