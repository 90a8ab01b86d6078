// Finding, trusting and loading a module of the program's own.
#include "os/trusted_module.h"

#include "os/own_program.h"
#include "os/file.h"

namespace kesto::os {
namespace {

constexpr const char* InstalledFolder = "../lib/kesto-player/";

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

// The module's real path once it, the folder it is named in and the folder
// it really lies in are trusted with code.
Result<std::string> TrustedModule(const std::string& path, const std::string& what) {
  const auto refused = [&](const std::string& why) { return Failure{path + ": " + what + " not loaded: " + why}; };
  if (!PathTaken(path)) return Failure{"cannot load the " + what + ": " + path + ": no such file"};
  // On Windows the program's own folder is trusted as the system's loader
  // trusts it for the Qt libraries beside the program: a folder made under
  // C:\, on D:\ or on a FAT stick is open to other accounts by default.
  if (ProgramFolderTrustedAsIs()) return path;
  if (std::string why = WhyUntrusted(FolderOf(path), "folder"); !why.empty()) return refused(why);
  const auto real = RealPath(path);
  if (!real.Ok()) return refused("cannot find it: " + real.Error());
  if (std::string why = WhyUntrusted(*real, "file"); !why.empty()) return refused(why);
  if (std::string why = WhyUntrusted(FolderOf(*real), "folder"); !why.empty()) return refused(why);
  return *real;
}

}  // namespace

Result<std::string> OwnModulePath(const std::string& fileName, const std::string& what) {
  const auto program = ProgramPath();
  if (!program.Ok()) return Failure{program.Error() + ", so not loading the " + what};
  const auto slash = program->find_last_of('/');
  if (slash == std::string::npos) return Failure{"the program's path \"" + *program + "\" names no folder"};
  const std::string folder = program->substr(0, slash + 1);
  const std::string beside = folder + fileName;
  // On Windows beside the program alone, by its full path.
  if (PathTaken(beside) || ProgramFolderTrustedAsIs()) return beside;
  return folder + InstalledFolder + fileName;
}

Result<OwnModuleEntry> LoadOwnModuleEntry(const std::string& fileName, const std::string& what, const char* entry) {
  const auto named = OwnModulePath(fileName, what);
  if (!named.Ok()) return Failure{named.Error()};
  const auto path = TrustedModule(*named, what);
  if (!path.Ok()) return Failure{path.Error()};
  const auto module = LoadModule(*path);
  if (!module.Ok()) return Failure{"cannot load the " + what + ": " + module.Error()};
  void* found = ModuleEntry(*module, entry);
  if (found == nullptr) return Failure{*path + ": not kesto-tag's " + what};
  return OwnModuleEntry{found, *path};
}

}  // namespace kesto::os
