// The one table the benchmark run ends with, in Markdown.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace kesto::bench {

struct ResultRow {
  std::string Figure;
  std::string Ours;
  std::string Reference;            // empty when the row has none
  std::optional<double> Ratio;      // ours against the reference
  std::string Target;
  std::optional<bool> Met;          // nothing for rows that are only reported
};

void PrintTable(std::ostream& out, const std::vector<ResultRow>& rows);

// A number with the given digits after the point.
std::string Fixed(double value, int digits);

}  // namespace kesto::bench
