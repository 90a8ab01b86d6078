// A saved view: what the picture area shows of a frame, at the frame's own
// resolution (one recorded pixel a file pixel, the visible part alone, the
// adjustments applied), as a PNG file, and beside it FILE.png.json saying
// how it was made: the recording, the frame and the hash of its JPEG bytes,
// the visible part, each adjustment in order with its values, the frames
// averaged, the program. The window and kesto-tag view make both through
// this, so a view made again from the record's values is the same picture.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "imaging/adjustments.h"
#include "imaging/rgb_image.h"
#include "jobs/activity.h"
#include "jobs/frame_averager.h"
#include "jobs/json_object.h"
#include "os/result.h"
#include "recording/recording_set.h"

namespace kesto::jobs {

struct ViewRequest {
  std::int32_t Frame = 0;
  // The visible part in the frame's pixels; the whole frame when none.
  std::optional<PictureRegion> Visible;
  int Average = 1;  // frames averaged around Frame, 1 to FrameAverager::MaxFrames
  imaging::Adjustments Adjust;
  std::string Program;  // "kesto-player", "kesto-tag"
  std::string Version;
};

struct MadeView {
  imaging::RgbImage Picture;  // what the PNG holds
  JsonObject Record;          // how it was made, written as FILE.png.json
  std::vector<std::int32_t> Averaged;
  std::vector<std::int32_t> LeftOut;
};

// Why a view cannot be made: the visible part misses the frame (the user's
// mistake; Reason then "X,Y,W,H does not fit in the picture: ..."), or the
// frame cannot give a picture.
struct ViewFailure {
  bool VisibleMisses = false;
  std::string Reason;
};

// The view of request's frame: averaged through averager (which reads the
// recording of set), adjusted, then cut to the visible part. The record
// names set's folder and data files.
std::variant<MadeView, ViewFailure> MakeView(const recording::RecordingSet& set, FrameAverager& averager,
                                             const ViewRequest& request);

// Writes view as the new files pngPath and pngPath + ".json", each under a
// temporary name renamed when complete, never over an existing file: when
// either name is taken nothing is written. stopped, when given, is asked
// before the files get their names, and when it says so neither does.
os::Status WriteView(const std::string& pngPath, const MadeView& view, const std::function<bool()>& stopped = {});

// The record's file for a view's picture.
inline std::string RecordPath(const std::string& pngPath) { return pngPath + ".json"; }

}  // namespace kesto::jobs
