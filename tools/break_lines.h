// The timeline's breaks as kesto-tag prints them, in verify's report and in
// export's: one line each, or JSON objects {kind, from_frame, to_frame,
// from_stamp, to_stamp, seconds} with a count of those left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <ostream>
#include <vector>

#include "recording/timeline.h"
#include "tools/json_object.h"

namespace kesto::tag {

// "  frames 4 to 5: gap of 2 h 00 min 00 s (2024-12-31 21:40:05 to ...)" for
// at most limit breaks, then a line telling how many more there are.
void PrintBreakLines(std::ostream& out, const std::vector<recording::TimelineBreak>& breaks, std::int64_t count,
                     std::size_t limit = std::numeric_limits<std::size_t>::max());

// "breaks": the listed ones; "more_breaks": how many are left out.
void AddBreaks(JsonObject& json, const std::vector<recording::TimelineBreak>& breaks, std::int64_t count);

}  // namespace kesto::tag
