// Names from outside (paths, the reader's verdicts naming them) made safe
// to print: a terminal must not obey escape sequences hidden in a file name,
// nor a newline in one split a line a script reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "jobs/json_object.h"

namespace kesto::tag {

using jobs::Utf8CharLength;  // jobs/json_object.h

// text with control characters, DEL and bytes that are not UTF-8 written
// as "\xNN"; printable UTF-8 passes unchanged, a backslash too, which
// separates a Windows path's folders and is the reader's to read as such.
std::string Printable(std::string_view text);

}  // namespace kesto::tag
