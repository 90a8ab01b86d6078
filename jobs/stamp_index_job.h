// Building a recording's stamp index: every slot header read once, in frame
// order, with progress and a stop request heard between frames.
#pragma once

#include <optional>

#include "jobs/job_control.h"
#include "recording/frame_reader.h"
#include "recording/stamp_index.h"

namespace kesto::jobs {

// The index of every frame of the open recording; nothing when stopped.
std::optional<recording::StampIndex> BuildStampIndex(recording::ReadableRecording& recording,
                                                     const JobControl& control);

}  // namespace kesto::jobs
