// kesto-tag's command line: a table of subcommands, each a function that
// gets the arguments after its name and the two output streams.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "os/result.h"
#include "tools/json_object.h"

namespace kesto::tag {

enum ExitCode : int {
  ExitOk = 0,
  ExitFailed = 1,  // the recording, a frame or an output file could not be used
  ExitUsage = 2,
  // 128 + the signal that stopped a job (os/interrupt.h): 130 for
  // Ctrl-C, 143 for SIGTERM, 129 for SIGHUP.
};

using Arguments = std::span<const std::string>;

struct Streams {
  std::ostream& Out;
  std::ostream& Err;
};

struct Command {
  std::string_view Name;
  std::string_view Synopsis;  // the arguments, for the usage text
  std::string_view Summary;
  int (*Run)(Arguments arguments, Streams streams);
};

// Runs the command line (program name left out); the exit status.
int RunCommandLine(Arguments arguments, Streams streams);

// Reports a failure as "kesto-tag: where: what" on the error stream, bytes
// a terminal would obey escaped (see tools/terminal_text.h).
int Fail(Streams streams, std::string_view where, std::string_view what);
// The same for a failure that names its place itself ("where: what").
int Fail(Streams streams, const os::Status& failure);

// The usage text: every command with its arguments, then notes. --help
// prints it; the manual page is checked against it.
void PrintUsage(std::ostream& out);

// Fails as above; with --json (answer given) first prints the command's
// one JSON answer with the failure as its "error" member, so a script
// always gets an object.
int FailAnswering(Streams streams, JsonObject* answer, const os::Status& failure);

// path opened no recording: says why, with the system's reason when it
// cannot be read; with --json answers {"path", "result": "unknown", "error"}.
int NoRecording(Streams streams, const std::string& path, bool json);

// Reports a wrong command line: the complaint and where help is, on one line.
int UsageError(Streams streams, std::string_view complaint);

// Reports work stopped by signal (Ctrl-C, SIGTERM, SIGHUP); the status
// 128 + signal.
int Interrupted(Streams streams, std::string_view where, int signal);

// The subcommands.
int MakeSampleCommand(Arguments arguments, Streams streams);
int InfoCommand(Arguments arguments, Streams streams);
int FrameCommand(Arguments arguments, Streams streams);
int VerifyCommand(Arguments arguments, Streams streams);
int FindCommand(Arguments arguments, Streams streams);
int ExtractCommand(Arguments arguments, Streams streams);
int ExportCommand(Arguments arguments, Streams streams);
int ActivityCommand(Arguments arguments, Streams streams);
int AcquireCommand(Arguments arguments, Streams streams);
int SurveyCommand(Arguments arguments, Streams streams);
int BookmarksCommand(Arguments arguments, Streams streams);
int ViewCommand(Arguments arguments, Streams streams);
int ReportCommand(Arguments arguments, Streams streams);

}  // namespace kesto::tag
