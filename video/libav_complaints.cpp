// libav's log callback, which keeps each complaint for the writer it
// concerns, and the failure texts built on them.
#include "video/libav_complaints.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cstdarg>
#include <utility>

namespace kesto::video {
namespace {

// The complaints of the writer call running on this thread, if any.
thread_local Complaints* onThisThread = nullptr;

// Whose complaint a message logged by object is: the writer's at work on
// this thread, else, on a codec's own thread, the writer the codec was
// given to; none for anything else.
Complaints* OwnerOf(void* object) {
  if (onThisThread != nullptr) return onThisThread;
  if (object == nullptr || *static_cast<const AVClass* const*>(object) != avcodec_get_class()) return nullptr;
  return static_cast<Complaints*>(static_cast<AVCodecContext*>(object)->opaque);
}

void KeepComplaint(void* object, int level, const char* format, va_list arguments) {
  if (level > AV_LOG_ERROR) return;
  Complaints* owner = OwnerOf(object);
  if (owner == nullptr) return;
  char line[512];
  int prefix = 0;
  av_log_format_line2(object, level, format, arguments, line, sizeof line, &prefix);
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  // Drop the "[muxer @ 0x...] " part: it means nothing to the user.
  if (const auto bracket = text.find("] "); text.starts_with("[") && bracket != std::string::npos) {
    text.erase(0, bracket + 2);
  }
  owner->Keep(std::move(text));
}

}  // namespace

void Complaints::Keep(std::string text) {
  const std::lock_guard lock(mutex_);
  last_ = std::move(text);
}

std::string Complaints::Take() {
  const std::lock_guard lock(mutex_);
  return std::exchange(last_, {});
}

ComplaintsOnThisThread::ComplaintsOnThisThread(Complaints& complaints) : outer_(onThisThread) {
  static std::once_flag installed;
  std::call_once(installed, [] { av_log_set_callback(KeepComplaint); });
  onThisThread = &complaints;
}

ComplaintsOnThisThread::~ComplaintsOnThisThread() { onThisThread = outer_; }

void SendComplaintsOf(AVCodecContext& codec, Complaints& complaints) { codec.opaque = &complaints; }

os::Failure LibavFailure(int status) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(status, text, sizeof text);
  std::string error = text;
  const std::string complaint = onThisThread != nullptr ? onThisThread->Take() : std::string();
  if (!complaint.empty()) error = complaint + " (" + error + ")";
  return {error};
}

os::Status LibavStatus(int status) { return status < 0 ? os::Status(LibavFailure(status)) : os::Status{}; }

}  // namespace kesto::video
