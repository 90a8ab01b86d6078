// The quit signals on POSIX systems: a self-pipe written by the handler.
#include "os/quit_pipe.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace kesto::os {
namespace {

constexpr std::array Signals = {SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes to: read end [0], write end [1].
int pipeEnds[2] = {-1, -1};
struct sigaction previous[Signals.size()];

void WriteWakeByte(int) {
  const int saved = errno;
  const char byte = 1;
  // A full pipe already holds a wake-up.
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[1], &byte, 1);
  errno = saved;
}

sigset_t QuitSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : Signals) sigaddset(&set, signal);
  return set;
}

}  // namespace

void HoldQuitSignals() {
  const sigset_t set = QuitSet();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QuitPipe::QuitPipe() {
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot create the signal pipe");
  struct sigaction action {};
  action.sa_handler = WriteWakeByte;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &action, &previous[i]);
  const sigset_t set = QuitSet();
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

QuitPipe::~QuitPipe() {
  for (std::size_t i = 0; i < Signals.size(); ++i) ::sigaction(Signals[i], &previous[i], nullptr);
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

int QuitPipe::ReadEnd() const { return pipeEnds[0]; }

void QuitPipe::Drain() {
  char bytes[16];
  while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace kesto::os
