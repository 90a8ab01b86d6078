// Runs a shell command line in a test and hands back what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace kesto::testing {

// Standard output of the command (callers add 2>&1 when they want errors).
inline std::string ShellOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    ::pclose(pipe);
  }
  return output;
}

}  // namespace kesto::testing
