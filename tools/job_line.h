// A job run from the command line: Ctrl-C, SIGTERM and SIGHUP become its stop
// request (os/interrupt.h) and its progress the status line on the error
// stream (see tools/progress.h).
#pragma once

#include <ostream>
#include <string>

#include "jobs/job_control.h"
#include "os/interrupt.h"
#include "tools/progress.h"

namespace kesto::tag {

class JobLine {
 public:
  // Catches the stopping signals from now until the end of the object.
  JobLine(std::ostream& err, std::string what, std::string unit = "frames")
      : progress_(err, ErrorIsTerminal(), std::move(what), std::move(unit)) {}

  // Valid while the object lives.
  jobs::JobControl Control() {
    return {[this](std::int64_t done, std::int64_t total) { progress_.Update(done, total); }, &interrupt_.Flag()};
  }
  // Clears the status line, before anything else is printed.
  void Finish() { progress_.Finish(); }
  // The signal that stopped the job, or 0.
  int Signal() const { return interrupt_.Signal(); }

 private:
  os::InterruptScope interrupt_;
  Progress progress_;
};

}  // namespace kesto::tag
