// libav's complaints, kept for the error text of the writer they concern
// instead of going to the terminal on their own. libav logs through one
// process-wide callback, so each writer's calls say on their thread whose
// complaints come: two exports at once never swap complaints.
#pragma once

#include <mutex>
#include <string>

#include "os/result.h"

extern "C" {
struct AVCodecContext;
}

namespace kesto::video {

// One writer's last complaint. The encoder's own threads may keep one while
// the writer's thread reads it.
class Complaints {
 public:
  void Keep(std::string text);
  // The last complaint, forgotten once taken; "" when there is none.
  std::string Take();

 private:
  std::mutex mutex_;
  std::string last_;
};

// For as long as it lives, libav's complaints on this thread go to
// complaints: made at the start of each writer call.
class ComplaintsOnThisThread {
 public:
  explicit ComplaintsOnThisThread(Complaints& complaints);
  ~ComplaintsOnThisThread();
  ComplaintsOnThisThread(const ComplaintsOnThisThread&) = delete;
  ComplaintsOnThisThread& operator=(const ComplaintsOnThisThread&) = delete;

 private:
  Complaints* outer_;  // a writer call running inside another's, if any
};

// Sends codec's complaints to complaints on whatever thread they come:
// libx264 encodes, and complains, on threads of its own. complaints must
// outlive codec.
void SendComplaintsOf(AVCodecContext& codec, Complaints& complaints);

// The library's words for status, after the complaint kept last for the
// writer at work on this thread, which is then forgotten:
// "COMPLAINT (WORDS)", or "WORDS" alone.
os::Failure LibavFailure(int status);

// Done for a status of 0 or more, else LibavFailure(status).
os::Status LibavStatus(int status);

}  // namespace kesto::video
