// find PATH TIME: the first frame, in the recording's order, stamped at or
// after TIME.
#include <string>

#include "recording/frame_reader.h"
#include "recording/frame_search.h"
#include "tools/all_frames_option.h"
#include "tools/command_line.h"
#include "tools/json_object.h"
#include "tools/options.h"

namespace kesto::tag {

using recording::DurationText;
using recording::IsoTimeText;
using recording::TimeText;

// Looks up the first frame stamped at or after a given time and tells its number, its stamp and
// how far past the time it lies. The time is parsed before the recording is opened, so a bad one
// costs no reading. Both searches get at the stamps through one callback that reads a frame's
// header on demand. The hit's header is then read again for the answer, while no hit counts as a
// failure.
int FindCommand(Arguments arguments, Streams streams) {
  const Options options(arguments, {{"--json", false}, {"--sorted", false}, AllFramesOption});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 2) return UsageError(streams, "find takes a path and a time");
  const std::string& path = options.Positional()[0];
  const auto moment = recording::ParseTimeText(options.Positional()[1]);
  if (!moment) {
    return UsageError(streams, "time \"" + options.Positional()[1] + "\" is not a date and time YYYY-MM-DD HH:MM:SS");
  }
  const bool json = options.Has("--json");

  recording::ReadableRecording recording;
  if (const auto failed = OpenForCommand(recording, path, options, streams, json)) return *failed;
  recording::FrameReader& reader = recording.Reader();
  // Holds the reader by reference, so the recording must outlive the search.
  const recording::StampReader stampOf = [&](std::int32_t frame) { return reader.ReadHeader(frame).When; };
  // A binary search is right only when stamps never go backwards, so it runs only when --sorted
  // says so; the walk needs no such promise.
  const recording::SearchResult found = options.Has("--sorted")
                                            ? recording::FindInOrder(recording.TotalFrames(), *moment, stampOf)
                                            : recording::FindByWalk(recording.TotalFrames(), *moment, stampOf);
  // Taken before the hit's header is read again below, so that extra read is not counted.
  const std::int64_t headersRead = reader.HeaderReads();
  const char* search = !options.Has("--sorted") ? "walk" : found.FellBack ? "binary, fell back to walk" : "binary";
  JsonObject answer;
  // With --json the answer still has its search details, with frame as null, and FailAnswering
  // adds the error.
  if (!found.Frame) {
    answer.AddNull("frame").AddString("time", IsoTimeText(*moment)).AddString("search", search);
    answer.AddNumber("headers_read", headersRead);
    return FailAnswering(streams, json ? &answer : nullptr,
                         os::Failure{path + ": no frame is stamped at or after " + TimeText(*moment)});
  }

  const recording::FrameHeaderRead frame = reader.ReadHeader(*found.Frame);
  // Seconds from the time asked for to the stamp: 12:00:00 asked and 12:00:07 found give 7, an
  // exact match 0.
  const std::int64_t after = (*frame.When - *moment).count();
  if (json) {
    streams.Out << answer.AddNumber("frame", frame.Frame)
                       .AddString("time", IsoTimeText(*moment))
                       .AddString("stamp", IsoTimeText(*frame.When))
                       .AddNumber("seconds_after", after)
                       .AddString("search", search)
                       .AddNumber("headers_read", headersRead)
                       .Text()
                << "\n";
  } else {
    streams.Out << "frame " << frame.Frame << ": " << TimeText(*frame.When) << ", " << DurationText(after)
                << " after " << TimeText(*moment) << "\n";
  }
  return ExitOk;
}

}  // namespace kesto::tag
