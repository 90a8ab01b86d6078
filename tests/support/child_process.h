// The one way tests and benchmarks run a program as a child process: no
// shell, each standard stream where the caller says, and the exit status and
// time it took when it ends.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace kesto::testing {

// Where one standard stream of the child goes.
class Stream {
 public:
  static Stream Inherit() { return Stream(Kind::Inherit); }
  static Stream Null() { return Stream(Kind::Null); }
  // Read from the file for stdin; for the others, written to it, created or cut.
  static Stream File(std::string path) { return Stream(Kind::File, std::move(path)); }
  // Kept in ChildResult::Output; stdout only.
  static Stream Capture() { return Stream(Kind::Capture); }
  // An open descriptor of the caller, a terminal for instance.
  static Stream Descriptor(int fd) { return Stream(Kind::Descriptor, {}, fd); }

  enum class Kind { Inherit, Null, File, Capture, Descriptor };
  Kind What() const { return kind_; }
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_; }

 private:
  explicit Stream(Kind kind, std::string path = {}, int fd = -1) : kind_(kind), path_(std::move(path)), fd_(fd) {}
  Kind kind_;
  std::string path_;
  int fd_;
};

struct ChildCommand {
  // The program first; looked up in PATH when it names no folder.
  std::vector<std::string> Arguments;
  Stream In = Stream::Null();
  Stream Out = Stream::Inherit();
  Stream Err = Stream::Null();
};

struct ChildResult {
  // -1 when it did not start or was ended by a signal (on Windows, by an
  // exception or the console: a code of 0xC0000000 or above).
  int ExitCode = -1;
  std::string Output;  // standard output when captured
  double WallSeconds = 0;
  double CpuSeconds = 0;  // user and system time of the child and its threads
  long PeakKb = 0;        // the child's peak resident memory (ru_maxrss), in kB
};

// A running child. Going away waits for it, so none is left behind.
class ChildProcess {
 public:
  explicit ChildProcess(const ChildCommand& command);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Its process id, or -1 when it did not start.
  pid_t Pid() const { return pid_; }
  // Reads what it prints (when captured) to the end, then waits for it to
  // exit. Once: later calls find nothing to wait for.
  ChildResult Wait();

 private:
  pid_t pid_ = -1;
  int outputFd_ = -1;
  double start_ = 0;
#ifdef _WIN32
  void* process_ = nullptr;  // its process handle
#endif
};

// Starts the command and waits for it.
ChildResult RunChild(const ChildCommand& command);

// Runs the program with its standard output kept and its errors discarded.
ChildResult RunCapturingOutput(std::vector<std::string> arguments);

}  // namespace kesto::testing
