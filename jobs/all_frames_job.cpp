/*
 * Surveys a recording's folder, sorts the frames found by time and opens the recording in that
 * numbering. The survey feeds the sort, whose entries go with the file paths into one shared,
 * immutable AllFrames. A failure or a stop returns before the recording is touched.
 */
#include "jobs/all_frames_job.h"

#include <algorithm>
#include <memory>
#include <numeric>

namespace kesto::jobs {

std::vector<recording::AllFrames::Entry> AllFramesOrder(const Survey& survey) {
  const auto& frames = survey.Frames;
  // A frame without a real time takes the time of the frame written before
  // it, or, before the first stamped frame, of the first one; the sort
  // being stable then leaves it where it was written among those.
  std::vector<recording::StampTime> when(frames.size());
  std::optional<recording::StampTime> last;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i].When) last = frames[i].When;
    if (last) when[i] = *last;
  }
  const auto first = std::find_if(frames.begin(), frames.end(), [](const SurveyedFrame& f) { return f.When.has_value(); });
  // With times none, 5, none, 3 the keys become 5, 5, 5, 3, giving the order 3, 0, 1, 2. When no
  // frame has a real time, all keys stay equal and the written order stands.
  if (first != frames.end()) {
    std::fill(when.begin(), when.begin() + (first - frames.begin()), *first->When);
  }
  std::vector<std::size_t> order(frames.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return when[a] < when[b]; });

  std::vector<recording::AllFrames::Entry> entries;
  entries.reserve(order.size());
  for (const std::size_t i : order) {
    // The entry keeps the frame's own time, empty if it had none; the borrowed one serves only the
    // sort.
    entries.push_back({{frames[i].File, frames[i].Slot}, frames[i].Frame.value_or(-1), frames[i].When});
  }
  return entries;
}

os::Result<std::shared_ptr<const recording::AllFrames>> NumberAllFrames(const std::string& path,
                                                                         const JobControl& control) {
  auto survey = SurveyRecording(path, control);
  if (!survey.Ok()) return os::Failure{survey.Error()};
  // A stopped survey still counts as Ok, so it needs its own check.
  if (survey->Cancelled) return os::Failure{"stopped"};
  std::array<std::string, recording::MaxDataFiles> paths;
  // Paths sit at their file's number, which must be below MaxDataFiles; numbers without a file
  // keep an empty path.
  for (const SurveyedFile& file : survey->Files) paths[static_cast<std::size_t>(file.File)] = file.Path;
  auto all = recording::AllFrames::Make(paths, AllFramesOrder(*survey));
  if (!all.Ok()) return os::Failure{all.Error()};
  return std::make_shared<const recording::AllFrames>(std::move(*all));
}

os::Status OpenAllFrames(recording::ReadableRecording& recording, const std::string& path, const JobControl& control) {
  auto all = NumberAllFrames(path, control);
  if (!all.Ok()) return all.AsStatus();
  recording.OpenAllFrames(path, std::move(*all));
  return {};
}

}  // namespace kesto::jobs
