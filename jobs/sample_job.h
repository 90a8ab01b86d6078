// make-sample's work: the demo recording (writer/sample_recording.h) written
// into a folder that is new or empty. Each file is written as every output
// file is (os/output_file.h), and none gets its name before all of them are
// complete, so a stop or a failure leaves nothing behind: no file, no
// temporary file, and not the folders the job made.
#pragma once

#include <string>

#include "jobs/job_control.h"
#include "os/result.h"

namespace kesto::jobs {

struct SampleReport {
  bool Cancelled = false;  // stopped: nothing was left
};

// Writes the sample into folder, made (with the folders above it) when
// missing. Fails with "FOLDER: what" when the folder is not empty ("holds a
// recording; not replaced" when it holds one), cannot be made or read, and
// "FILE: what" when a file cannot be written or named.
os::Result<SampleReport> WriteSampleRecording(const std::string& folder, const JobControl& control);

}  // namespace kesto::jobs
