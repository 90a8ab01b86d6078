// The frames a job did not use (or kept though incomplete), as kesto-tag prints them: one line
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

// The JSON members a list goes under: the listed frames, and how many more.
struct ProblemKeys {
  const char* List;
  const char* More;
};
inline constexpr ProblemKeys SkippedKeys{"problems", "more_problems"};
inline constexpr ProblemKeys IncompleteKeys{"incomplete_problems", "more_incomplete_problems"};

// The listed problems under keys.List, how many frames are left out of the
// list under keys.More.
void AddProblems(JsonObject& json, const jobs::SkippedFrames& skipped, const ProblemKeys& keys = SkippedKeys);

// Frames written though the decoder warned about their pictures, as extract
// and export report them: "incomplete", "incomplete_frames" and the list in
// JSON; a count with the ranges, then the lines, in text (nothing when none).
void AddKeptIncomplete(JsonObject& json, const jobs::SkippedFrames& incomplete);
void PrintKeptIncomplete(std::ostream& out, const jobs::SkippedFrames& incomplete, std::size_t limit);

}  // namespace kesto::tag
