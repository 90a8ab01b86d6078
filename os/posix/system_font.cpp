// The message font on POSIX: the toolkit reads the desktop's own choice.
#include "os/system_font.h"

namespace kesto::os {

std::optional<SystemFont> MessageFont() { return std::nullopt; }

}  // namespace kesto::os
