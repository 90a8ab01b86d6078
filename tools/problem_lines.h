// The frames a job found not good, as kesto-tag prints them: one line
// "  frame N: WHERE: WHAT" each, or JSON objects {frame, where, problem}.
#pragma once

#include <cstddef>
#include <limits>
#include <ostream>
#include <vector>

#include "jobs/frame_problems.h"
#include "tools/json_object.h"

namespace kesto::tag {

// At most limit lines, then a line telling how many more --json lists.
void PrintProblemLines(std::ostream& out, const std::vector<jobs::FrameProblem>& problems,
                       std::size_t limit = std::numeric_limits<std::size_t>::max());

std::vector<JsonObject> ProblemObjects(const std::vector<jobs::FrameProblem>& problems);

}  // namespace kesto::tag
