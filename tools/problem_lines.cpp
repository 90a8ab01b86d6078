/*
 * Reports the frames a job skipped, or kept though incomplete, as indented text lines or as JSON
 * members. Both forms work from the list of problems, which may be shorter than the set of frames,
 * so they also tell how many were left out. The kept-incomplete pair adds totals and frame ranges,
 * then hands over to the general functions.
 */
#include "tools/problem_lines.h"

#include <vector>

#include "tools/terminal_text.h"

namespace kesto::tag {

void PrintProblemLines(std::ostream& out, const jobs::SkippedFrames& skipped, std::size_t limit) {
  const auto& problems = skipped.Problems;
  for (std::size_t i = 0; i < problems.size() && i < limit; ++i) {
    const jobs::FrameProblem& p = problems[i];
    out << "  frame " << p.Frame << ": " << Printable(p.Where) << ": " << Printable(p.What) << "\n";
  }
  const std::int64_t shown = static_cast<std::int64_t>(std::min(problems.size(), limit));
  // Counted from the frames, not the list: with 500 frames, 100 listed and a limit of 20, it says
  // 480 more and that --json lists the first 100.
  const std::int64_t more = skipped.Frames.Count() - shown;
  if (more > 0) {
    out << "  ... and " << more << " more"
        << (static_cast<std::size_t>(shown) < problems.size() ? " (--json lists the first " +
                                                                    std::to_string(problems.size()) + ")"
                                                              : std::string())
        << "\n";
  }
}

void AddProblems(JsonObject& json, const jobs::SkippedFrames& skipped, const ProblemKeys& keys) {
  std::vector<JsonObject> objects;
  for (const jobs::FrameProblem& p : skipped.Problems) {
    objects.push_back(
        JsonObject().AddNumber("frame", p.Frame).AddString("where", p.Where).AddString("problem", p.What));
  }
  json.AddObjects(keys.List, objects).AddNumber(keys.More, skipped.Unlisted());
}

void AddKeptIncomplete(JsonObject& json, const jobs::SkippedFrames& incomplete) {
  // Written even when the count is 0, unlike the text form.
  json.AddNumber("incomplete", incomplete.Frames.Count()).AddString("incomplete_frames", incomplete.Frames.Text());
  AddProblems(json, incomplete, IncompleteKeys);
}

void PrintKeptIncomplete(std::ostream& out, const jobs::SkippedFrames& incomplete, std::size_t limit) {
  if (incomplete.Frames.Empty()) return;
  out << "written though incomplete: " << incomplete.Frames.Count() << " (" << incomplete.Frames.Text() << ")\n";
  PrintProblemLines(out, incomplete, limit);
}

}  // namespace kesto::tag
