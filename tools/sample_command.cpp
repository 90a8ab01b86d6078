// make-sample DIR: the demo recording, for trying the player without a card,
// written into a new or empty folder (see jobs/sample_job.h).
#include "jobs/sample_job.h"
#include "tools/command_line.h"
#include "tools/job_line.h"
#include "tools/json_object.h"
#include "tools/options.h"
#include "writer/sample_recording.h"

namespace kesto::tag {

int MakeSampleCommand(Arguments arguments, Streams streams) {
  // The answer is JSON with or without --json.
  const Options options(arguments, {{"--json", false}});
  if (!options.Parsed().Ok()) return UsageError(streams, options.Parsed().Error());
  if (options.Positional().size() != 1) return UsageError(streams, "make-sample takes one folder");
  const std::string& folder = options.Positional()[0];

  JobLine line(streams.Err, "make-sample");
  const auto report = jobs::WriteSampleRecording(folder, line.Control());
  line.Finish();
  if (!report.Ok()) return Fail(streams, report.AsStatus());
  if (report->Cancelled) return Interrupted(streams, folder, line.Signal());

  const auto index = writer::SampleIndex();
  std::int64_t slots = 0;
  for (const auto count : index.SlotCount) slots += count;
  streams.Out << JsonObject()
                     .AddString("path", folder)
                     .AddNumber("file_count", index.FileCount)
                     .AddNumber("slots", slots)
                     .Text()
              << "\n";
  return ExitOk;
}

}  // namespace kesto::tag
