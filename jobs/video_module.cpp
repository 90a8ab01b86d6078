// Finds and loads the video writer module from where the running program
// really is: beside it (the build folder), or in the install's
// lib/kesto-player/ beside its bin/. Never by a bare name, which the
// dynamic loader would look up along the library path.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "jobs/video_writer.h"
#include "platform/posix_file.h"

namespace kesto::jobs {
namespace {

constexpr const char* ModuleName = "kesto-tag-video.so";
constexpr const char* InstalledFolder = "../lib/kesto-player/";

platform::Result<std::string> ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0) return platform::Failure{"cannot tell where the program is, so not loading the video writer"};
  // A link that fills the buffer may have been cut short.
  if (static_cast<std::size_t>(length) >= sizeof path) {
    return platform::Failure{"the program's path is too long to read, so not loading the video writer"};
  }
  const std::string program(path, static_cast<std::size_t>(length));
  const auto slash = program.find_last_of('/');
  if (slash == std::string::npos) return platform::Failure{"the program's path \"" + program + "\" names no folder"};
  return program.substr(0, slash + 1);
}

}  // namespace

platform::Result<std::string> VideoModulePath() {
  const auto folder = ProgramFolder();
  if (!folder.Ok()) return folder;
  const std::string beside = *folder + ModuleName;
  if (platform::PathTaken(beside)) return beside;
  return *folder + InstalledFolder + ModuleName;
}

platform::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter() {
  const auto path = VideoModulePath();
  if (!path.Ok()) return platform::Failure{path.Error()};
  // Kept loaded for the rest of the process: writers made by it may live
  // until its end.
  void* module = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    return platform::Failure{std::string("cannot load the video writer: ") + (why ? why : "unknown error")};
  }
  auto entry = reinterpret_cast<CreateVideoWriterEntry>(::dlsym(module, KESTO_TAG_VIDEO_ENTRY));
  if (entry == nullptr) {
    return platform::Failure{*path + ": not kesto-tag's video writer"};
  }
  return std::unique_ptr<VideoWriter>(entry());
}

}  // namespace kesto::jobs
