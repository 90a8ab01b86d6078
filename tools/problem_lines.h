// The frames a job did not use, as kesto-tag prints them: one line
// "  frame N: WHERE: WHAT" each, or JSON members listing {frame, where,
// problem} objects and counting the frames beyond the list.
#pragma once

#include <cstddef>
#include <limits>
#include <ostream>

#include "jobs/frame_problems.h"
#include "tools/json_object.h"

namespace kesto::tag {

// Lines of problems and breaks a text report shows; --json lists more.
inline constexpr std::size_t TextListLimit = 20;

// At most limit lines, then a line telling how many more there are.
void PrintProblemLines(std::ostream& out, const jobs::SkippedFrames& skipped,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());

// "problems": the listed ones; "more_problems": how many frames are left out.
void AddProblems(JsonObject& json, const jobs::SkippedFrames& skipped);

}  // namespace kesto::tag
