// Finds and loads the video writer module from where the running program
// really is: beside it (the build folder), or in the install's
// lib/kesto-player/ beside its bin/. Never by a bare name, which the
// dynamic loader would look up along the library path, and never from where
// another user could have put it: the module runs as whoever exports.
#include "video/video_writer.h"
#include "os/own_program.h"
#include "os/posix_file.h"

namespace kesto::jobs {
namespace {

constexpr const char* ModuleName = "kesto-tag-video.so";
constexpr const char* InstalledFolder = "../lib/kesto-player/";

platform::Result<std::string> ProgramFolder() {
  const auto program = platform::ProgramPath();
  if (!program.Ok()) return platform::Failure{program.Error() + ", so not loading the video writer"};
  const auto slash = program->find_last_of('/');
  if (slash == std::string::npos) return platform::Failure{"the program's path \"" + *program + "\" names no folder"};
  return program->substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// The module's real path once it, the folder it is named in and the folder
// it really lies in are trusted with code.
platform::Result<std::string> TrustedModule(const std::string& path) {
  const auto refused = [&](const std::string& why) {
    return platform::Failure{path + ": video writer not loaded: " + why};
  };
  if (!platform::PathTaken(path)) return platform::Failure{"cannot load the video writer: " + path + ": no such file"};
  if (std::string why = platform::WhyUntrusted(FolderOf(path), "folder"); !why.empty()) return refused(why);
  const auto real = platform::RealPath(path);
  if (!real.Ok()) return refused("cannot find it: " + real.Error());
  if (std::string why = platform::WhyUntrusted(*real, "file"); !why.empty()) return refused(why);
  if (std::string why = platform::WhyUntrusted(FolderOf(*real), "folder"); !why.empty()) return refused(why);
  return *real;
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
  const auto named = VideoModulePath();
  if (!named.Ok()) return platform::Failure{named.Error()};
  const auto path = TrustedModule(*named);
  if (!path.Ok()) return platform::Failure{path.Error()};
  const auto module = platform::LoadModule(*path);
  if (!module.Ok()) return platform::Failure{"cannot load the video writer: " + module.Error()};
  auto entry = reinterpret_cast<CreateVideoWriterEntry>(platform::ModuleEntry(*module, KESTO_TAG_VIDEO_ENTRY));
  if (entry == nullptr) {
    return platform::Failure{*path + ": not kesto-tag's video writer"};
  }
  std::unique_ptr<VideoWriter> writer(entry());
  if (writer == nullptr) return platform::Failure{*path + ": the video writer module made no writer"};
  return writer;
}

}  // namespace kesto::jobs
