/*
 * Writes result rows as a six-column Markdown table, with a mark in place of each missing optional
 * value.
 */
#include "bench/results_table.h"

#include <iomanip>
#include <sstream>

namespace kesto::bench {

// Fixed notation keeps small values out of exponent form and pads with zeros: 0.5 with 2 digits
// gives "0.50".
std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(digits) << value;
  return text.str();
}

void PrintTable(std::ostream& out, const std::vector<ResultRow>& rows) {
  out << "| Figure | Ours | Reference (same run) | Ratio | Target | Met |\n";
  out << "|---|---|---|---|---|---|\n";
  for (const auto& row : rows) {
    // Met is tested twice, first for having a verdict and then for its value, so a missed target
    // differs from a row without one.
    out << "| " << row.Figure << " | " << row.Ours << " | " << (row.Reference.empty() ? "-" : row.Reference)
        << " | " << (row.Ratio ? Fixed(*row.Ratio, 2) : "-") << " | " << row.Target << " | "
        << (row.Met ? (*row.Met ? "yes" : "**no**") : "(reported)") << " |\n";
  }
}

}  // namespace kesto::bench
