/*
 * Turns the text of --from, --to and --gap into checked values, or into a Failure that names the
 * option, so a command can refuse it before opening a recording. A missing option is no failure:
 * the bound stays unset and the gap becomes the fallback.
 */
#include "tools/bound_options.h"

#include "recording/timeline.h"

#include <string>

namespace kesto::tag {

os::Result<BoundOptions> ParseBoundOptions(const Options& options) {
  BoundOptions bounds;
  for (const auto& [name, into] : {std::pair{"--from", &bounds.From}, std::pair{"--to", &bounds.To}}) {
    const auto text = options.Value(name);
    if (!text) continue;
    *into = recording::ParseFrameBound(*text);
    if (!*into) {
      return os::Failure{std::string(name) + " \"" + *text +
                               "\" is neither a frame number nor a time YYYY-MM-DD HH:MM:SS"};
    }
  }
  // Only two frame numbers can be compared without the recording, so a time on either side leaves
  // the order unchecked here; equal numbers pass.
  const auto* from = bounds.From ? std::get_if<std::int64_t>(&*bounds.From) : nullptr;
  const auto* to = bounds.To ? std::get_if<std::int64_t>(&*bounds.To) : nullptr;
  if (from && to && *from > *to) return os::Failure{"--from comes after --to"};
  return bounds;
}

os::Result<std::int64_t> ParseGapOption(const Options& options, std::int64_t fallback) {
  const auto text = options.Value("--gap");
  if (!text) return fallback;
  const auto seconds = recording::ParseWholeNumber(*text);
  if (!seconds || *seconds < 0) return os::Failure{"--gap \"" + *text + "\" is not a number of seconds"};
  if (*seconds > recording::LongestStampStepSeconds) {
    return os::Failure{"--gap " + *text + " is longer than any step between stamps (" +
                             std::to_string(recording::LongestStampStepSeconds) + " seconds)"};
  }
  return *seconds;
}

}  // namespace kesto::tag
