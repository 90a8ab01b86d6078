// A one-line progress display for long work: frames done, rate and time
// left, redrawn in place on the error stream when that is a terminal and
// silent otherwise, so logs and pipes get no control characters.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

namespace kesto::tag {

class Progress {
 public:
  // Shows progress on out only when shown is true (see ErrorIsTerminal),
  // counting units of work ("frames", "bytes").
  Progress(std::ostream& out, bool shown, std::string what, std::string unit = "frames");
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // done frames of total are through; redraws a few times a second.
  void Update(std::int64_t done, std::int64_t total);
  // Clears the line.
  void Finish();

 private:
  using Clock = std::chrono::steady_clock;

  std::ostream& out_;
  bool shown_;
  std::string what_;
  std::string unit_;
  Clock::time_point start_;
  Clock::time_point next_;
  std::size_t width_ = 0;
};

// True when the standard error stream is a terminal.
bool ErrorIsTerminal();

}  // namespace kesto::tag
