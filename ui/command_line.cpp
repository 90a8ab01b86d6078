// kesto-player's command line: its usage, its version, and what it refuses.
#include "ui/command_line.h"

#include <string>
#include <string_view>

namespace kesto::ui {
namespace {

constexpr const char* Usage =
    "usage: kesto-player [PATH]\n"
    "  PATH                         the recording to open, as the Open command would: its\n"
    "                               folder, one of its .tag files or its index.cfg; a PATH\n"
    "                               that starts with \"-\" is written ./-NAME\n"
    "  --help, -h                   this text\n"
    "  --version                    the program's version\n"
    "Without PATH the window starts with nothing open (Ctrl+O opens a recording).\n"
    "Status: 0 when the window is closed, or SIGTERM, SIGHUP or SIGINT ends the program;\n"
    "2 wrong command line.\n";

CommandLineAnswer UsageError(std::string_view complaint) {
  return {2, {}, "kesto-player: " + std::string(complaint) + "; try 'kesto-player --help'\n"};
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return CommandLineAnswer{0, Usage, {}};
  if (first == "--version") return CommandLineAnswer{0, std::string("kesto-player ") + KESTO_VERSION + "\n", {}};
  if (first.size() > 1 && first.front() == '-') return UsageError("unknown option \"" + std::string(first) + "\"");
  if (argc > 2) return UsageError("one PATH at most");
  return std::nullopt;
}

}  // namespace kesto::ui
