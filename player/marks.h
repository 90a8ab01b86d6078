// The stretch marked for export with I and O: the frame set as its start and
// the one set as its end, either of which may be missing.
#pragma once

#include <cstdint>
#include <optional>

#include "recording/frame_bounds.h"

namespace kesto::player {

struct ExportMarks {
  std::optional<std::int32_t> In, Out;

  // The stretch in order, whichever mark was set on the later frame; a
  // missing In stands for frame 0, a missing Out for lastFrame.
  recording::FrameSpan Stretch(std::int32_t lastFrame) const;
};

}  // namespace kesto::player
