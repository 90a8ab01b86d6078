// Reads this process's own figures from /proc, for tests that measure the
// memory a piece of work costs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace kesto::testing {

// A "Vm...:   1234 kB" field of /proc/self/status, in kB; -1 when missing.
inline long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) {
      std::istringstream value(line.substr(field.size() + 1));
      long kb = -1;
      value >> kb;
      return kb;
    }
  }
  return -1;
}

}  // namespace kesto::testing
