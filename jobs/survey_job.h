// The survey: every slot of every data file in a recording's folder,
// "record_0.tag" to "record_3.tag" whatever the index says, its header read
// and judged as the frame reader judges it (no picture decoded), and for
// each slot that holds a frame the frame number the recording gives it or
// why it gives none. So nothing on the card stays hidden behind the index.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jobs/job_control.h"
#include "jobs/stale_index.h"
#include "os/result.h"
#include "recording/frame_reader.h"
#include "recording/slot_numbering.h"

namespace kesto::jobs {

// One slot that holds a frame.
struct SurveyedFrame {
  int File = 0;  // data file number, 0 to 3
  std::uint32_t Slot = 0;
  recording::SlotHeader Header;                  // its stamp bytes as written (recording::StampText)
  std::optional<recording::StampTime> When;      // none when the stamp names no real time
  std::optional<std::int32_t> Frame;             // the frame number the recording gives it
  recording::SlotStanding Standing = recording::SlotStanding::Numbered;  // why it has none
};

struct SurveyedFile {
  int File = 0;
  std::string Path;
  std::uint32_t Slots = 0;     // slots whose header block the file holds in full
  std::uint32_t Frames = 0;    // of them, those holding a frame
  std::uint32_t Numbered = 0;  // of those, the ones the recording numbers
};

struct Survey {
  recording::OpenResult Result = recording::OpenUnknown;  // how the recording opens
  std::int32_t TotalFrames = 0;                           // the frames it numbers
  std::vector<SurveyedFile> Files;                        // the data files present that open, by number
  // Data files there under their names that cannot be read, each as
  // "PATH: cannot read it: REASON": what they hold stays unknown.
  std::vector<std::string> Unreadable;
  // Every slot holding a frame, in the order written, oldest first (see
  // SlotNumbering::WrittenRank): numbered ones and the others alike.
  std::vector<SurveyedFrame> Frames;
  std::int64_t Slots = 0, Numbered = 0;  // Frames.size() frames of Slots slots, Numbered of them numbered
  StaleIndex Stale;                      // found from the headers read, for an indexed recording
  bool Cancelled = false;                // stopped early: Files and Frames hold the slots taken before the stop
};

// Surveys the folder of the recording path belongs to (any file of it, or
// the folder). Fails when the folder holds none of the four data files
// that can be read.
// The headers are read on threads threads (0: one per processor) and
// taken in file and slot order, the progress told as they are taken
// (jobs/slot_header_pass.h); the survey is the same whatever their number.
os::Result<Survey> SurveyRecording(const std::string& path, const JobControl& control, int threads = 0);

}  // namespace kesto::jobs
