// Calls on a descriptor that someone else owns and closes: the standard
// error stream, which the progress line is drawn on only at a terminal.
#pragma once

namespace kesto::os {

// True when the standard error stream goes to a terminal.
bool StandardErrorIsTerminal();

}  // namespace kesto::os
