/*
 * Writes the breaks in a recording's timeline as indented text lines or as JSON objects. Both
 * forms take the total count apart from the list and report how many breaks they left out, so a
 * shortened list is not mistaken for the whole.
 */
#include "tools/break_lines.h"

#include <algorithm>

namespace kesto::tag {

using recording::DurationText;
using recording::TimelineBreak;
using recording::TimeText;

void PrintBreakLines(std::ostream& out, const std::vector<TimelineBreak>& breaks, std::int64_t count,
                     std::size_t limit) {
  for (std::size_t i = 0; i < breaks.size() && i < limit; ++i) {
    const TimelineBreak& b = breaks[i];
    out << "  frames " << b.FromFrame << " to " << b.ToFrame << ": "
        << (b.What == TimelineBreak::Backwards ? "back " + DurationText(-b.Seconds())
                                               : "gap of " + DurationText(b.Seconds()))
        << " (" << TimeText(b.From) << " to " << TimeText(b.To) << ")\n";
  }
  // With 20 breaks listed, a limit of 5 and a count of 30, five lines are printed and the last
  // line announces 25 more.
  const auto shown = static_cast<std::int64_t>(std::min(breaks.size(), limit));
  if (count > shown) out << "  ... and " << count - shown << " more\n";
}

void AddBreaks(JsonObject& json, const std::vector<TimelineBreak>& breaks, std::int64_t count) {
  std::vector<JsonObject> objects;
  for (const TimelineBreak& b : breaks) {
    objects.push_back(JsonObject()
                          .AddString("kind", b.What == TimelineBreak::Backwards ? "backwards" : "gap")
                          .AddNumber("from_frame", b.FromFrame)
                          .AddNumber("to_frame", b.ToFrame)
                          .AddString("from_stamp", recording::IsoTimeText(b.From))
                          .AddString("to_stamp", recording::IsoTimeText(b.To))
                          .AddNumber("seconds", b.Seconds()));
  }
  // No limit applies here: every listed break is written, so with 20 listed out of a count of 30,
  // more_breaks is 10.
  json.AddObjects("breaks", objects).AddNumber("more_breaks", count - static_cast<std::int64_t>(objects.size()));
}

}  // namespace kesto::tag
