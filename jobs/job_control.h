// What a long job hears from and tells whoever runs it: a stop request it
// checks between frames, and how far it got. A job never handles signals
// and never prints; kesto-tag turns Ctrl-C into the stop request and the
// progress into its status line, a window would use a button and a dialog.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace kesto::jobs {

struct JobControl {
  // Called after each frame with the frames done and the frames in all.
  std::function<void(std::int64_t done, std::int64_t total)> Progress;
  // Set from anywhere (a signal handler, another thread) to stop the job at
  // the next frame; none means never.
  const std::atomic<bool>* Cancel = nullptr;

  bool Cancelled() const { return Cancel != nullptr && Cancel->load(); }
  void Report(std::int64_t done, std::int64_t total) const {
    if (Progress) Progress(done, total);
  }
};

}  // namespace kesto::jobs
