// Finds and loads the video writer module from where the running program
// really is: beside it (the build folder), or in the install's
// lib/kesto-player/ beside its bin/. Never by a bare name, which the
// dynamic loader would look up along the library path, and never from where
// another user could have put it: the module runs as whoever exports.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "jobs/video_writer.h"
#include "os/posix_file.h"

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

// What keeps a file or folder from being trusted with code, or nothing:
// owned by someone but the caller and root, or writable by group or others
// (so by someone else, whoever owns it).
std::string Untrusted(const std::string& path, const char* what) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::string("cannot check its ") + what + ": " + platform::ErrorText(errno);
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return std::string("its ") + what + " " + path + " belongs to user " + std::to_string(info.st_uid) +
           ", neither you nor root";
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return std::string("its ") + what + " " + path + " is writable by others than its owner (mode " + mode + ")";
  }
  return {};
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// The module's real path once it, the folder it is named in and the folder
// it really lies in pass Untrusted.
platform::Result<std::string> TrustedModule(const std::string& path) {
  const auto refused = [&](const std::string& why) {
    return platform::Failure{path + ": video writer not loaded: " + why};
  };
  if (!platform::PathTaken(path)) return platform::Failure{"cannot load the video writer: " + path + ": no such file"};
  if (std::string why = Untrusted(FolderOf(path), "folder"); !why.empty()) return refused(why);
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return refused("cannot find it: " + platform::ErrorText(errno));
  const std::string real(resolved);
  std::free(resolved);
  if (std::string why = Untrusted(real, "file"); !why.empty()) return refused(why);
  if (std::string why = Untrusted(FolderOf(real), "folder"); !why.empty()) return refused(why);
  return real;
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
  std::unique_ptr<VideoWriter> writer(entry());
  if (writer == nullptr) return platform::Failure{*path + ": the video writer module made no writer"};
  return writer;
}

}  // namespace kesto::jobs
