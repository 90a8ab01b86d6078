// The font the system shows its own messages in, which the windows take for
// their text: on Windows the one the user's language draws in (Latin and
// Chinese alike), where the toolkit's default dialog font may draw neither.
#pragma once

#include <optional>
#include <string>

namespace kesto::os {

struct SystemFont {
  std::string Family;  // UTF-8
  double Points = 0;   // its size at the system's resolution
};

// The message font of the system's settings; nothing where the toolkit's
// own choice is the system's (POSIX), or when the system tells none.
std::optional<SystemFont> MessageFont();

}  // namespace kesto::os
