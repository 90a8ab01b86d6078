// --all-frames of frame, verify, extract, export, find and activity: the
// recording read in the numbering of every frame on its card, oldest first
// by stamp, as the window's "显示全部帧" shows it (jobs/all_frames_job.h).
#pragma once

#include <optional>
#include <string>

#include "recording/frame_reader.h"
#include "tools/command_line.h"
#include "tools/options.h"

namespace kesto::tag {

inline constexpr OptionSpec AllFramesOption{"--all-frames", false};

// Opens path for a command: in the numbering of every frame with
// --all-frames among options (surveying the folder first, with its progress
// line; Ctrl-C stops it), else as the recording numbers its frames. None
// once open; else the command's status, the complaint told (a JSON answer
// too with json).
std::optional<int> OpenForCommand(recording::ReadableRecording& recording, const std::string& path,
                                  const Options& options, Streams streams, bool json);

}  // namespace kesto::tag
