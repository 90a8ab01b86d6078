// The --from and --to options of extract and export: each a frame number
// or a time "YYYY-MM-DD HH:MM:SS" (see recording/frame_bounds.h).
#pragma once

#include <optional>

#include "platform/result.h"
#include "recording/frame_bounds.h"
#include "tools/options.h"

namespace kesto::tag {

struct BoundOptions {
  std::optional<recording::FrameBound> From;
  std::optional<recording::FrameBound> To;
};

// --from and --to of options, or the complaint: a text that is neither
// form, or two frame numbers in reverse order.
platform::Result<BoundOptions> ParseBoundOptions(const Options& options);

}  // namespace kesto::tag
