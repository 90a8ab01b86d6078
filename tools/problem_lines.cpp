#include "tools/problem_lines.h"

namespace kesto::tag {

void PrintProblemLines(std::ostream& out, const std::vector<jobs::FrameProblem>& problems, std::size_t limit) {
  for (std::size_t i = 0; i < problems.size() && i < limit; ++i) {
    const jobs::FrameProblem& p = problems[i];
    out << "  frame " << p.Frame << ": " << p.Where << ": " << p.What << "\n";
  }
  if (problems.size() > limit) out << "  ... and " << problems.size() - limit << " more (--json lists all)\n";
}

std::vector<JsonObject> ProblemObjects(const std::vector<jobs::FrameProblem>& problems) {
  std::vector<JsonObject> objects;
  for (const jobs::FrameProblem& p : problems) {
    objects.push_back(
        JsonObject().AddNumber("frame", p.Frame).AddString("where", p.Where).AddString("problem", p.What));
  }
  return objects;
}

}  // namespace kesto::tag
