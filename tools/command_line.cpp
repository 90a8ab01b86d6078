#include "tools/command_line.h"

#include <array>
#include <exception>

namespace kesto::tag {
namespace {

constexpr std::array<Command, 7> Commands = {{
    {"make-sample", "DIR", "write a demo recording into DIR", MakeSampleCommand},
    {"info", "PATH", "describe the recording that PATH belongs to", InfoCommand},
    {"frame", "PATH N [--out FILE]", "read frame N; --out writes its JPEG bytes to FILE", FrameCommand},
    {"verify", "PATH [--gap SECONDS] [--json]",
     "read every frame; count good, bad and unreadable ones and list the timeline's breaks\n"
     "(stamps going backwards, gaps over SECONDS, default 10); status 1 unless every frame is good",
     VerifyCommand},
    {"find", "PATH TIME [--sorted] [--json]",
     "the first frame, in the recording's order, stamped at or after TIME; reads every frame\n"
     "before it; --sorted trusts the stamps to go forward and halves instead, walking after all\n"
     "where the frames it reads are out of order",
     FindCommand},
    {"extract", "PATH [--from A] [--to B] --dir OUT [--json]",
     "write each good frame of A to B into OUT as STAMP_frameN.jpg, the slot's JPEG bytes as\n"
     "they are (STAMP is YYMMDD_HHMMSS, e.g. 241231_234005_frame0.jpg); never replaces a file",
     ExtractCommand},
    {"export", "PATH [--from A] [--to B] [--fps RATE] [--json] OUT",
     "write the good frames of A to B as MJPEG video, not re-encoded, to OUT (.mkv, .avi or\n"
     ".mp4); the rate comes from the stamps unless --fps gives it; never replaces a file",
     ExportCommand},
}};

constexpr const char* Notes =
    "A and B are frame numbers or times; they default to the first and the last frame.\n"
    "TIME is \"YYYY-MM-DD HH:MM:SS\". A time as A is the first frame stamped at or after it, as B\n"
    "the last frame before the first one stamped after it.\n"
    "verify, extract and export show their progress when standard error is a terminal; Ctrl-C\n"
    "stops them with status 130 and leaves no half-written file.\n";

void PrintUsage(std::ostream& out) {
  out << "usage: kesto-tag COMMAND ARGUMENTS\n";
  for (const Command& command : Commands) {
    std::string line = "  " + std::string(command.Name) + " " + std::string(command.Synopsis);
    if (line.size() < 30) line.resize(30, ' ');
    out << line;
    // Long synopses and summaries go on lines of their own.
    std::string_view summary = command.Summary;
    const bool own = line.size() > 30 || summary.find('\n') != std::string_view::npos;
    out << (own ? "\n      " : "  ");
    for (const char c : summary) {
      if (c == '\n') {
        out << "\n      ";
      } else {
        out << c;
      }
    }
    out << "\n";
  }
  out << Notes;
}

}  // namespace

int Fail(Streams streams, std::string_view where, std::string_view what) {
  streams.Err << "kesto-tag: " << where << ": " << what << "\n";
  return ExitFailed;
}

int Fail(Streams streams, const platform::Status& failure) {
  streams.Err << "kesto-tag: " << failure.Error() << "\n";
  return ExitFailed;
}

int UsageError(Streams streams, std::string_view complaint) {
  streams.Err << "kesto-tag: " << complaint << "\n";
  PrintUsage(streams.Err);
  return ExitUsage;
}

int Interrupted(Streams streams, std::string_view where) {
  streams.Err << "kesto-tag: " << where << ": interrupted\n";
  return ExitInterrupted;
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
