// The --from and --to options of extract and export: each a frame number
// or a time "YYYY-MM-DD HH:MM:SS" (see recording/frame_bounds.h); and the
// --gap of verify and export, beyond which a step between stamps breaks
// the timeline.
#pragma once

#include <cstdint>
#include <optional>

#include "os/result.h"
#include "recording/frame_bounds.h"
#include "tools/options.h"

namespace kesto::tag {

struct BoundOptions {
  std::optional<recording::FrameBound> From;
  std::optional<recording::FrameBound> To;
};

// --from and --to of options, or the complaint: a text that is neither
// form, or two frame numbers in reverse order.
os::Result<BoundOptions> ParseBoundOptions(const Options& options);

// The seconds --gap gives, else fallback; the complaint for a text that is
// no whole number of seconds, or one longer than any step between stamps.
os::Result<std::int64_t> ParseGapOption(const Options& options, std::int64_t fallback);

}  // namespace kesto::tag
