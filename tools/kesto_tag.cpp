// kesto-tag: the command-line companion of the player. It reads recordings
// exactly as the player does and writes the demo recording.
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "os/descriptor_io.h"
#include "os/own_program.h"
#include "tools/command_line.h"

int main(int argc, char** argv) {
  // A file that reaches the size limit fails its write, so the job reports
  // it and removes its unfinished output, instead of the process dying and
  // leaving that behind.
#ifdef SIGXFSZ  // Windows has no file size limit, nor its signal
  ::signal(SIGXFSZ, SIG_IGN);
#endif
  const kesto::os::Utf8Console console;
  const std::vector<std::string> arguments = kesto::os::ProgramArguments(argc, argv);
  const int status = kesto::tag::RunCommandLine(arguments, {std::cout, std::cerr});
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "kesto-tag: standard output: cannot write\n";
    return kesto::tag::ExitFailed;
  }
  return status;
}
