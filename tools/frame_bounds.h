// The --from and --to of extract and export: a frame number or a time
// "YYYY-MM-DD HH:MM:SS". A time is resolved in the recording's order like
// find does: --from takes the first frame stamped at or after it, --to
// every frame before the first one stamped after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "tools/options.h"
#include "tools/recording_reader.h"
#include "tools/stamp_time.h"

namespace kesto::tag {

using FrameBound = std::variant<std::int64_t, StampTime>;

// Nothing when text is neither a whole number nor a time.
std::optional<FrameBound> ParseFrameBound(const std::string& text);

struct BoundOptions {
  std::optional<FrameBound> From;
  std::optional<FrameBound> To;
  std::string Problem;  // "" when both are fine
};

// --from and --to of options: each a frame number or a time, and two frame
// numbers not in reverse order.
BoundOptions ParseBoundOptions(const Options& options);

struct FrameSpan {
  std::int32_t First = 0;
  std::int32_t Last = -1;
  std::string Problem;  // why no frames are left; "" when First..Last is it
};

// First..Last of the recording for the bounds; a missing bound is the
// recording's first or last frame.
FrameSpan ResolveFrameBounds(RecordingReader& reader, const std::optional<FrameBound>& from,
                             const std::optional<FrameBound>& to);

}  // namespace kesto::tag
