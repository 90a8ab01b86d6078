// kesto-player's command line: its usage, its version, and what it refuses.
#include "ui/command_line.h"

#include <algorithm>
#include <array>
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
    "Qt's own options (-platform NAME, -style NAME, -reverse ...) are taken as every Qt\n"
    "program takes them.\n"
    "Without PATH the window starts with nothing open (Ctrl+O opens a recording).\n"
    "Status: 0 when the window is closed, or SIGTERM, SIGHUP or SIGINT ends the program;\n"
    "2 wrong command line.\n";

enum class QtOption { None, Alone, WithValue };

// Whether argument is one of the options every Qt program takes (QGuiApplication
// and QApplication, on X11 and Windows), and whether a value follows it.
QtOption QtOptionOf(std::string_view argument) {
  constexpr std::array<std::string_view, 15> WithValue = {
      "-platform", "-platformpluginpath", "-platformtheme", "-plugin", "-qwindowgeometry",
      "-qwindowtitle", "-qwindowicon", "-display", "-geometry", "-style", "-stylesheet",
      "-session", "-name", "-title", "-visual"};
  constexpr std::array<std::string_view, 5> Alone = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  // The joined forms: -style=fusion, -qmljsdebugger=port:1234.
  const std::string_view name = argument.substr(0, argument.find('='));
  const bool joined = name.size() < argument.size();
  if (std::find(WithValue.begin(), WithValue.end(), name) != WithValue.end()) {
    return joined ? QtOption::Alone : QtOption::WithValue;
  }
  if (name == "-qmljsdebugger" && joined) return QtOption::Alone;
  if (!joined && std::find(Alone.begin(), Alone.end(), name) != Alone.end()) return QtOption::Alone;
  return QtOption::None;
}

CommandLineAnswer UsageError(std::string_view complaint) {
  return {2, {}, "kesto-player: " + std::string(complaint) + "; try 'kesto-player --help'\n"};
}

}  // namespace

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view first = argv[1];
  if (first == "--help" || first == "-h") return CommandLineAnswer{0, Usage, {}};
  if (first == "--version") return CommandLineAnswer{0, std::string("kesto-player ") + KESTO_VERSION + "\n", {}};
  int paths = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument.size() < 2 || argument.front() != '-') {
      ++paths;
      continue;
    }
    // Qt's own options (-platform offscreen, -style fusion, -reverse ...)
    // are Qt's to take out of the command line.
    const QtOption option = QtOptionOf(argument);
    if (option == QtOption::None) return UsageError("unknown option \"" + std::string(argument) + "\"");
    if (option == QtOption::WithValue) ++i;
  }
  if (paths > 1) return UsageError("one PATH at most");
  return std::nullopt;
}

}  // namespace kesto::ui
