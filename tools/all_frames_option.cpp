/*
 * Opens a recording in its own numbering or, after a survey with a progress line, in that of every
 * frame, and hands back an exit status only when the command must end.
 */
#include "tools/all_frames_option.h"

#include "jobs/all_frames_job.h"
#include "tools/job_line.h"
#include "tools/json_object.h"

namespace kesto::tag {

std::optional<int> OpenForCommand(recording::ReadableRecording& recording, const std::string& path,
                                  const Options& options, Streams streams, bool json) {
  if (!options.Has(AllFramesOption.Name)) {
    if (recording.Open(path) == recording::OpenUnknown) return NoRecording(streams, path, json);
    return std::nullopt;
  }
  JobLine line(streams.Err, "survey", "slots");
  const os::Status opened = jobs::OpenAllFrames(recording, path, line.Control());
  line.Finish();
  // The signal is looked at before opened, so a stopped survey ends as interrupted, not failed.
  if (line.Signal() != 0) return Interrupted(streams, path, line.Signal());
  if (!opened.Ok()) {
    JsonObject answer;
    answer.AddString("path", path).AddString("result", "unknown");
    return FailAnswering(streams, json ? &answer : nullptr, opened);
  }
  return std::nullopt;
}

}  // namespace kesto::tag
