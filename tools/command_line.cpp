#include "tools/command_line.h"

#include <array>
#include <exception>

namespace kesto::tag {
namespace {

constexpr std::array<Command, 3> Commands = {{
    {"make-sample", "DIR", "write a demo recording into DIR", MakeSampleCommand},
    {"info", "PATH", "describe the recording that PATH belongs to", InfoCommand},
    {"frame", "PATH N [--out FILE]", "read frame N; --out writes its JPEG bytes to FILE", FrameCommand},
}};

void PrintUsage(std::ostream& out) {
  out << "usage: kesto-tag COMMAND ARGUMENTS\n";
  for (const Command& command : Commands) {
    std::string line = "  " + std::string(command.Name) + " " + std::string(command.Synopsis);
    if (line.size() < 30) line.resize(30, ' ');
    out << line << "  " << command.Summary << "\n";
  }
}

}  // namespace

int Fail(Streams streams, std::string_view where, std::string_view what) {
  streams.Err << "kesto-tag: " << where << ": " << what << "\n";
  return ExitFailed;
}

int UsageError(Streams streams, std::string_view complaint) {
  streams.Err << "kesto-tag: " << complaint << "\n";
  PrintUsage(streams.Err);
  return ExitUsage;
}

int RunCommandLine(Arguments arguments, Streams streams) {
  if (arguments.empty()) return UsageError(streams, "no command given");
  for (const Command& command : Commands) {
    if (arguments[0] != command.Name) continue;
    try {
      return command.Run(arguments.subspan(1), streams);
    } catch (const std::exception& error) {
      streams.Err << "kesto-tag: " << error.what() << "\n";
      return ExitFailed;
    }
  }
  return UsageError(streams, "unknown command \"" + arguments[0] + "\"");
}

}  // namespace kesto::tag
