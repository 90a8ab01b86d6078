// kesto-player's own options, answered before any window or display is
// needed: --help and --version, and a wrong command line refused.
#pragma once

#include <optional>
#include <ostream>

namespace kesto::ui {

// The exit status when the command line is answered here (help, version,
// or status 2 for an unknown option or more than one PATH, with a message
// on err); nothing when the program goes on to open its window.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace kesto::ui
