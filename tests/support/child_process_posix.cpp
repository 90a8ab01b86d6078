// The child-process runner on POSIX systems: posix_spawnp and wait4.
#include "tests/support/child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

// Constructing a ChildProcess turns the three streams into spawn file actions, which the child
// carries out before its program starts, and leaves the parent with a process id and, for a
// capture, the pipe's read end. Wait drains that pipe, reaps the child and fills in the result,
// resetting both fields as it goes, so the destructor's own call finds nothing left to do. When
// the start fails both stay -1 and Wait returns a default result.
extern char** environ;

namespace kesto::testing {
namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// The spawn file actions as an object, so every way out destroys them.
class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&actions_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* Get() { return &actions_; }

  // pipeEnd: the write end of the capture pipe, for Stream::Capture.
  void Route(int target, const Stream& stream, int pipeEnd) {
    switch (stream.What()) {
      case Stream::Kind::Inherit: break;
      case Stream::Kind::Null:
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case Stream::Kind::File:
        posix_spawn_file_actions_addopen(&actions_, target, stream.Path().c_str(),
                                         target == 0 ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC, 0600);
        break;
      // The duplicate does not inherit close-on-exec, so the child keeps its standard output while
      // the pipe's original ends close at exec.
      case Stream::Kind::Capture: posix_spawn_file_actions_adddup2(&actions_, pipeEnd, target); break;
      case Stream::Kind::Descriptor: posix_spawn_file_actions_adddup2(&actions_, stream.Fd(), target); break;
    }
  }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

ChildProcess::ChildProcess(const ChildCommand& command) {
  if (command.Arguments.empty()) return;
  int pipeFds[2] = {-1, -1};
  if (command.Out.What() == Stream::Kind::Capture && ::pipe2(pipeFds, O_CLOEXEC) != 0) return;
  FileActions actions;
  actions.Route(STDIN_FILENO, command.In, -1);
  actions.Route(STDOUT_FILENO, command.Out, pipeFds[1]);
  actions.Route(STDERR_FILENO, command.Err, -1);
  std::vector<char*> argv;
  // These pointers borrow the strings of command, which outlive the spawn call.
  for (const std::string& argument : command.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  start_ = Now();
  pid_t pid = -1;
  const bool started = ::posix_spawnp(&pid, argv[0], actions.Get(), nullptr, argv.data(), environ) == 0;
  // Closed whether or not the spawn worked: while the parent held this write end, the read loop in
  // Wait would never see end of file.
  if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  outputFd_ = pipeFds[0];
  if (started) {
    pid_ = pid;
  } else if (outputFd_ >= 0) {
    ::close(outputFd_);
    outputFd_ = -1;
  }
}

ChildProcess::~ChildProcess() { Wait(); }

ChildResult ChildProcess::Wait() {
  ChildResult result;
  if (outputFd_ >= 0) {
    char chunk[4096];
    // Reading comes before waiting because a child that fills the pipe blocks until it is read;
    // waiting first could hang both. An interrupted read is retried, any other error ends the
    // output early.
    for (ssize_t n; (n = ::read(outputFd_, chunk, sizeof chunk)) != 0;) {
      if (n > 0) result.Output.append(chunk, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
    }
    ::close(outputFd_);
    outputFd_ = -1;
  }
  if (pid_ <= 0) return result;
  int status = 0;
  rusage usage{};
  pid_t waited;
  while ((waited = ::wait4(pid_, &status, 0, &usage)) < 0 && errno == EINTR) {
  }
  // Cleared even when wait4 failed, as the system may give a reaped id to another process.
  pid_ = -1;
  if (waited < 0) return result;  // reaped by the caller already
  result.WallSeconds = Now() - start_;
  result.CpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  result.PeakKb = usage.ru_maxrss;
  // An exit with 3 gives 3; death by SIGKILL gives -1, with times and peak memory still filled in.
  result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

ChildResult RunChild(const ChildCommand& command) { return ChildProcess(command).Wait(); }

ChildResult RunCapturingOutput(std::vector<std::string> arguments) {
  return RunChild({std::move(arguments), Stream::Null(), Stream::Capture(), Stream::Null()});
}

}  // namespace kesto::testing
