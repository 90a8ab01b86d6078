// Opening a recording with every frame on its card numbered: the survey of
// every slot, its frames put in the order of their stamps, and the
// recording opened in that numbering, so that the jobs and the player read
// it as they read the recording's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "jobs/job_control.h"
#include "jobs/survey_job.h"
#include "os/result.h"
#include "recording/all_frames.h"
#include "recording/frame_reader.h"

namespace kesto::jobs {

// The frames of survey, oldest first by their stamps; frames stamped alike
// keep the order they were written in (a wrapped ring's from its write
// position on), and a frame whose stamp names no real time stays after the
// frame written before it (the first ones before the first stamped frame).
// Slots that hold no frame are not in it: the recording's own numbering
// still shows its damaged ones.
std::vector<recording::AllFrames::Entry> AllFramesOrder(const Survey& survey);

// Surveys the folder path belongs to and numbers every frame found so.
// Fails as OpenAllFrames does.
os::Result<std::shared_ptr<const recording::AllFrames>> NumberAllFrames(const std::string& path,
                                                                         const JobControl& control);

// Surveys the folder path belongs to and opens recording on path with every
// frame numbered so. Fails when the survey finds no data file or is stopped
// (control's stop request, "stopped"); recording is left as it was then.
os::Status OpenAllFrames(recording::ReadableRecording& recording, const std::string& path, const JobControl& control);

}  // namespace kesto::jobs
