/*
 * Turns the two bounds of a stretch into its first and last frame numbers. Parsing needs no
 * recording and yields a number or a time for each bound; resolving then checks numbers against
 * the frame count and looks times up in the stamps. Both stages tell trouble as text in Problem,
 * which the caller must find empty before using the result.
 */
#include "tools/frame_bounds.h"

#include <chrono>

namespace kesto::tag {

std::optional<FrameBound> ParseFrameBound(const std::string& text) {
  if (const auto frame = ParseWholeNumber(text)) return FrameBound{*frame};
  if (const auto time = ParseTimeText(text)) return FrameBound{*time};
  return std::nullopt;
}

BoundOptions ParseBoundOptions(const Options& options) {
  BoundOptions bounds;
  for (const auto& [name, into] : {std::pair{"--from", &bounds.From}, std::pair{"--to", &bounds.To}}) {
    const auto text = options.Value(name);
    // A bound that was not given stays empty, which later means the recording's own end.
    if (!text) continue;
    *into = ParseFrameBound(*text);
    if (!*into) {
      bounds.Problem = std::string(name) + " \"" + *text + "\" is neither a frame number nor a time YYYY-MM-DD HH:MM:SS";
      return bounds;
    }
  }
  // Only two numbers can be compared without the recording; any pair with a time in it is left to
  // ResolveFrameBounds.
  if (bounds.From && bounds.To && std::holds_alternative<std::int64_t>(*bounds.From) &&
      std::holds_alternative<std::int64_t>(*bounds.To) &&
      std::get<std::int64_t>(*bounds.From) > std::get<std::int64_t>(*bounds.To)) {
    bounds.Problem = "--from comes after --to";
  }
  return bounds;
}

FrameSpan ResolveFrameBounds(RecordingReader& reader, const std::optional<FrameBound>& from,
                             const std::optional<FrameBound>& to) {
  const std::int32_t total = reader.TotalFrames();
  FrameSpan span;
  if (total < 1) {
    span.Problem = "the recording has no frames";
    return span;
  }
  // With First at 0 this spans the whole recording, and the bounds below replace either end.
  span.Last = total - 1;
  auto checkedFrame = [&](std::int64_t frame, std::int32_t& into) {
    if (frame < 0 || frame >= total) {
      span.Problem = "frame " + std::to_string(frame) + " is outside 0 to " + std::to_string(total - 1);
      return false;
    }
    into = static_cast<std::int32_t>(frame);
    return true;
  };
  if (from && std::holds_alternative<std::int64_t>(*from) && !checkedFrame(std::get<std::int64_t>(*from), span.First)) {
    return span;
  }
  if (to && std::holds_alternative<std::int64_t>(*to) && !checkedFrame(std::get<std::int64_t>(*to), span.Last)) {
    return span;
  }

  // One walk answers both times: the first frame stamped at or after the
  // start, and the first stamped after the end.
  const StampTime* start = from ? std::get_if<StampTime>(&*from) : nullptr;
  const StampTime* end = to ? std::get_if<StampTime>(&*to) : nullptr;
  std::optional<std::int32_t> startFrame;
  std::optional<std::int32_t> afterEnd;
  // Stops once every time asked for is settled, and reads no header when both bounds are numbers.
  // For stamps 10:00, 10:05, 10:05, 10:10 and both bounds 10:05, startFrame is 1 and afterEnd 3,
  // giving frames 1 to 2.
  for (std::int32_t frame = 0; frame < total && ((start && !startFrame) || (end && !afterEnd)); ++frame) {
    const auto when = reader.ReadHeader(frame).When;
    // A frame without a stamp cannot settle a bound, but may still lie inside the span.
    if (!when) continue;
    if (start && !startFrame && *when >= *start) startFrame = frame;
    if (end && !afterEnd && *when > *end) afterEnd = frame;
  }
  if (start) {
    if (!startFrame) {
      span.Problem = "no frame is stamped at or after " + TimeText(*start);
      return span;
    }
    span.First = *startFrame;
  }
  // With no later stamp the span runs to the last frame. If frame 0 is already past the end, Last
  // becomes -1 and the test below reports it.
  if (end) span.Last = afterEnd ? *afterEnd - 1 : total - 1;
  if (span.First > span.Last) {
    span.Problem = "no frames from " + std::to_string(span.First) + " to " + std::to_string(span.Last);
  }
  return span;
}

}  // namespace kesto::tag
