// Finds and loads the video writer module from where the running program
// really is: beside it (the build folder), or in the install's
// lib/kesto-player/ beside its bin/. Never by a bare name, which the
// dynamic loader would look up along the library path, and never from where
// another user could have put it: the module runs as whoever exports. On
// Windows only beside the program, by its full path, trusted as the Qt
// libraries the loader takes from that folder are.
#include "video/video_writer.h"
#include "os/own_program.h"
#include "os/posix_file.h"

namespace kesto::video {
namespace {

constexpr const char* ModuleName = KESTO_VIDEO_MODULE_FILE;  // "kesto-tag-video.so"
constexpr const char* InstalledFolder = "../lib/kesto-player/";

os::Result<std::string> ProgramFolder() {
  const auto program = os::ProgramPath();
  if (!program.Ok()) return os::Failure{program.Error() + ", so not loading the video writer"};
  const auto slash = program->find_last_of('/');
  if (slash == std::string::npos) return os::Failure{"the program's path \"" + *program + "\" names no folder"};
  return program->substr(0, slash + 1);
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// The module's real path once it, the folder it is named in and the folder
// it really lies in are trusted with code.
os::Result<std::string> TrustedModule(const std::string& path) {
  const auto refused = [&](const std::string& why) {
    return os::Failure{path + ": video writer not loaded: " + why};
  };
  if (!os::PathTaken(path)) return os::Failure{"cannot load the video writer: " + path + ": no such file"};
  if (os::ProgramFolderTrustedAsIs()) return path;
  if (std::string why = os::WhyUntrusted(FolderOf(path), "folder"); !why.empty()) return refused(why);
  const auto real = os::RealPath(path);
  if (!real.Ok()) return refused("cannot find it: " + real.Error());
  if (std::string why = os::WhyUntrusted(*real, "file"); !why.empty()) return refused(why);
  if (std::string why = os::WhyUntrusted(FolderOf(*real), "folder"); !why.empty()) return refused(why);
  return *real;
}

}  // namespace

os::Result<std::string> VideoModulePath() {
  const auto folder = ProgramFolder();
  if (!folder.Ok()) return folder;
  const std::string beside = *folder + ModuleName;
  if (os::PathTaken(beside) || os::ProgramFolderTrustedAsIs()) return beside;
  return *folder + InstalledFolder + ModuleName;
}

os::Result<std::unique_ptr<VideoWriter>> LoadVideoWriter() {
  const auto named = VideoModulePath();
  if (!named.Ok()) return os::Failure{named.Error()};
  const auto path = TrustedModule(*named);
  if (!path.Ok()) return os::Failure{path.Error()};
  const auto module = os::LoadModule(*path);
  if (!module.Ok()) return os::Failure{"cannot load the video writer: " + module.Error()};
  auto entry = reinterpret_cast<CreateVideoWriterEntry>(os::ModuleEntry(*module, KESTO_TAG_VIDEO_ENTRY));
  if (entry == nullptr) {
    return os::Failure{*path + ": not kesto-tag's video writer"};
  }
  std::unique_ptr<VideoWriter> writer(entry());
  if (writer == nullptr) return os::Failure{*path + ": the video writer module made no writer"};
  return writer;
}

}  // namespace kesto::video
