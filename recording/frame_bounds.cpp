/*
 * Turns the two typed ends of a stretch into frame numbers. ParseFrameBound reads each text as a
 * number or a time, and ResolveFrameBounds then settles number bounds first and time bounds
 * second, searching the recording's stamps for the latter. The order check comes last, as either
 * kind can leave an empty stretch.
 */
#include "recording/frame_bounds.h"

#include <charconv>
#include <chrono>

#include "recording/frame_search.h"

namespace kesto::recording {

using os::Failure;

// from_chars takes a minus sign but no plus sign or leading space. Text left over, as in "12a",
// and a value too large for 64 bits both give nothing.
std::optional<std::int64_t> ParseWholeNumber(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<FrameBound> ParseFrameBound(const std::string& text) {
  // A time is not mistaken for a number: parsing "2024-12-31 23:40:05" stops at the first dash,
  // short of the end.
  if (const auto frame = ParseWholeNumber(text)) return FrameBound{*frame};
  if (const auto time = ParseTimeText(text)) return FrameBound{*time};
  return std::nullopt;
}

os::Result<FrameSpan> ResolveFrameBounds(FrameReader& reader, std::int32_t total,
                                               const std::optional<FrameBound>& from,
                                               const std::optional<FrameBound>& to) {
  if (total < 1) return Failure{"the recording has no frames"};
  FrameSpan span{0, total - 1};
  for (const auto& [bound, into] : {std::pair{&from, &span.First}, std::pair{&to, &span.Last}}) {
    // Time bounds are left for later, so a frame number out of range fails before any header is
    // read.
    if (!*bound || !std::holds_alternative<std::int64_t>(**bound)) continue;
    const std::int64_t frame = std::get<std::int64_t>(**bound);
    if (frame < 0 || frame >= total) {
      return Failure{"frame " + std::to_string(frame) + " is outside 0 to " + std::to_string(total - 1)};
    }
    *into = static_cast<std::int32_t>(frame);
  }

  // Each probe of the search reads a slot header through the reader.
  const StampReader stampOf = [&](std::int32_t frame) { return reader.ReadHeader(frame).When; };
  if (const StampTime* start = from ? std::get_if<StampTime>(&*from) : nullptr) {
    const auto first = FindByWalk(total, *start, stampOf).Frame;
    if (!first) return Failure{"no frame is stamped at or after " + TimeText(*start)};
    span.First = *first;
  }
  if (const StampTime* end = to ? std::get_if<StampTime>(&*to) : nullptr) {
    // Stamps count whole seconds: the first frame stamped after the end is
    // the first one stamped at or after the next second.
    const auto afterEnd = FindByWalk(total, *end + std::chrono::seconds(1), stampOf).Frame;
    // If frame 500 is the first stamped after the end, Last is 499. If it is frame 0, Last becomes
    // -1 and the check below reports that no frames are left.
    span.Last = afterEnd ? *afterEnd - 1 : total - 1;
  }
  if (span.First > span.Last) {
    return Failure{"no frames from " + std::to_string(span.First) + " to " + std::to_string(span.Last)};
  }
  return span;
}

}  // namespace kesto::recording
