// kesto-player's own options, answered before any window or display is
// needed: --help and --version, and a wrong command line refused.
#pragma once

#include <optional>
#include <string>

namespace kesto::ui {

struct CommandLineAnswer {
  int Status = 0;
  std::string Out;  // for standard output: the usage, the version
  std::string Err;  // for standard error: what is wrong with the command line
};

// The answer when the command line is answered here (help, version, or
// status 2 for an unknown option or more than one PATH; Qt's own options
// are left to Qt); nothing when the program goes on to open its window.
std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv);

}  // namespace kesto::ui
