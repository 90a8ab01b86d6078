// Names from outside (paths, the reader's verdicts naming them) made safe
// to print: a terminal must not obey escape sequences hidden in a file name,
// nor a newline in one split a line a script reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kesto::tag {

// The length of the well-formed UTF-8 character starting at text[at]
// (1 to 4), or 0 when the bytes there are no such character: a stray
// continuation byte, a cut sequence, an overlong form, a surrogate.
std::size_t Utf8CharLength(std::string_view text, std::size_t at);

// text with control characters, DEL and bytes that are not UTF-8 written
// as "\xNN", and a backslash as "\\"; printable UTF-8 passes unchanged.
std::string Printable(std::string_view text);

}  // namespace kesto::tag
