// Finds and loads the video writer module beside the running program.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "jobs/video_writer.h"

namespace kesto::jobs {
namespace {

constexpr const char* ModuleName = "kesto-tag-video.so";

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "";
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.find_last_of('/') + 1);
}

}  // namespace

std::string VideoModulePath() { return ProgramFolder() + ModuleName; }

platform::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter() {
  const std::string path = VideoModulePath();
  // Kept loaded for the rest of the process: writers made by it may live
  // until its end.
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    return platform::Failure{std::string("cannot load the video writer: ") + (why ? why : "unknown error")};
  }
  auto entry = reinterpret_cast<CreateVideoWriterEntry>(::dlsym(module, KESTO_TAG_VIDEO_ENTRY));
  if (entry == nullptr) {
    return platform::Failure{"not kesto-tag's video writer"};
  }
  return std::unique_ptr<VideoWriter>(entry());
}

}  // namespace kesto::jobs
