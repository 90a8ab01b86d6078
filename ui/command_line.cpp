// kesto-player's command line: its usage, its version, and what it refuses.
#include "ui/command_line.h"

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

int UsageError(std::ostream& err, std::string_view complaint) {
  err << "kesto-player: " << complaint << "; try 'kesto-player --help'\n";
  return 2;
}

}  // namespace

std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") {
    out << Usage;
    return 0;
  }
  if (first == "--version") {
    out << "kesto-player " << KESTO_VERSION << "\n";
    return 0;
  }
  if (first.size() > 1 && first.front() == '-') return UsageError(err, "unknown option \"" + std::string(first) + "\"");
  if (argc > 2) return UsageError(err, "one PATH at most");
  return std::nullopt;
}

}  // namespace kesto::ui
