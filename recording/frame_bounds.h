// The bounds of a stretch of frames: each a frame number or a time
// "YYYY-MM-DD HH:MM:SS". A time is resolved in the recording's order like
// the frame search does: as the start, the first frame stamped at or after
// it; as the end, every frame before the first one stamped after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "os/result.h"
#include "recording/frame_reader.h"
#include "recording/stamp_time.h"

namespace kesto::recording {

using FrameBound = std::variant<std::int64_t, StampTime>;

// A decimal whole number filling the whole text.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text);

// Nothing when text is neither a whole number nor a time.
std::optional<FrameBound> ParseFrameBound(const std::string& text);

struct FrameSpan {
  std::int32_t First = 0;
  std::int32_t Last = -1;
};

// First..Last of the total frames for the bounds; a missing bound is the
// first or the last frame. Fails when no frame is left, saying why.
os::Result<FrameSpan> ResolveFrameBounds(FrameReader& reader, std::int32_t total,
                                               const std::optional<FrameBound>& from,
                                               const std::optional<FrameBound>& to);

}  // namespace kesto::recording
