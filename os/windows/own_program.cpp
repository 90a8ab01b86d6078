// The running program and its modules on Windows: GetModuleFileNameW, the
// owner and access rules of a file, LoadLibraryExW from a full path only.
#include "os/own_program.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shellapi.h>

#include <algorithm>
#include <bit>
#include <memory>
#include <thread>
#include <vector>

#include "os/windows/win32.h"

namespace kesto::os {
namespace {

using windows::CurrentUser;
using windows::MessageFor;
using windows::SystemPath;

// What lets an account change a file, put another in its place, or hand
// itself those rights: writing or adding to it, removing it or what a
// folder holds, rewriting its access rules or owner.
constexpr ACCESS_MASK ChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC |
                                     WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool IsWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type) { return ::IsWellKnownSid(sid, type) != 0; }

bool IsInstallerService(PSID sid) {
  // NT SERVICE\TrustedInstaller, which owns what Windows installs.
  PSID installer = nullptr;
  if (!::ConvertStringSidToSidW(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464", &installer)) {
    return false;
  }
  const bool same = ::EqualSid(sid, installer) != 0;
  ::LocalFree(installer);
  return same;
}

// The accounts a module may come from, as the POSIX side trusts the caller
// and root: the user, the administrators, the system, the installer.
bool Trusted(PSID sid, const CurrentUser& user) {
  return (user.Sid() != nullptr && ::EqualSid(sid, user.Sid())) || IsWellKnown(sid, WinBuiltinAdministratorsSid) ||
         IsWellKnown(sid, WinLocalSystemSid) || IsInstallerService(sid);
}

// "DOMAIN\name", or the SID's own text when it names no known account.
std::string AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    const std::string account = windows::Utf8(name, nameSize);
    return domainSize > 0 ? windows::Utf8(domain, domainSize) + "\\" + account : account;
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return "an unknown account";
  std::string sidText = windows::Utf8(text, ::wcslen(text));
  ::LocalFree(text);
  return sidText;
}

struct LocalFreed {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

}  // namespace

Result<std::string> ProgramPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return Failure{"cannot tell where the program is"};
    // A full buffer may hold a path cut short.
    if (length < path.size()) {
      path.resize(length);
      return windows::PathFromSystem(path);
    }
    if (path.size() >= 32768) return Failure{"the program's path is too long to read"};
    path.resize(path.size() * 2);
  }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(windows::Utf8(wide[i], ::wcslen(wide[i])));
  ::LocalFree(wide);
  return arguments;
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

bool ProgramFolderTrustedAsIs() { return true; }

std::string WhyUntrusted(const std::string& path, const char* what) {
  std::string named = path;
  // The folder itself, not "e:" (the drive's current folder).
  while (named.size() > 1 && (named.back() == '/' || named.back() == '\\') &&
         !(named.size() == 3 && named[1] == ':')) {
    named.pop_back();
  }
  PSID owner = nullptr;
  PACL rules = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error =
      ::GetNamedSecurityInfoW(SystemPath(named).c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                              &owner, nullptr, &rules, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) return std::string("cannot check its ") + what + ": " + MessageFor(error);
  const std::unique_ptr<void, LocalFreed> freed(descriptor);
  const CurrentUser user;
  const std::string it = std::string("its ") + what + " " + path;
  if (owner == nullptr || !Trusted(owner, user)) {
    return it + " belongs to " + (owner == nullptr ? std::string("no one") : AccountName(owner)) +
           ", neither you nor the administrators";
  }
  // No rules at all let everyone do anything.
  if (rules == nullptr) return it + " has no access rules, so anyone may change it";
  for (DWORD i = 0; i < rules->AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(rules, i, &entry)) continue;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    // Rules only passed on to what a folder will hold do not apply to it.
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    if ((allowed->Mask & ChangeRights) == 0) continue;
    const auto sid = const_cast<PSID>(static_cast<const void*>(&allowed->SidStart));
    // OWNER RIGHTS grants to the owner, trusted above.
    if (Trusted(sid, user) || IsWellKnown(sid, WinCreatorOwnerRightsSid)) continue;
    return it + " may be changed by others than its owner (" + AccountName(sid) + ")";
  }
  return {};
}

Result<std::string> RealPath(const std::string& path) {
  // Opened, so links and junctions on the way are followed; a folder too.
  const HANDLE file = ::CreateFileW(SystemPath(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure{windows::LastErrorText()};
  const std::wstring real = windows::FinalPathOf(file);
  const DWORD error = ::GetLastError();
  ::CloseHandle(file);
  if (real.empty()) return Failure{MessageFor(error)};
  return windows::PathFromSystem(real);
}

Result<void*> LoadModule(const std::string& path) {
  // The loader takes only '\' in a full path, and finds the module's own
  // libraries beside it by that path: the ordinary form, which it is
  // documented for, while it fits; the whole one only for a module deeper
  // than 260 characters.
  std::wstring wide = SystemPath(path);
  const bool givenWhole = path.starts_with("\\\\?\\");
  if (!givenWhole && wide.size() < MAX_PATH + 4) {
    if (wide.starts_with(L"\\\\?\\UNC\\")) {
      wide = L"\\\\" + wide.substr(8);
    } else if (wide.starts_with(L"\\\\?\\")) {
      wide = wide.substr(4);
    }
  }
  // The libraries the module needs come from its own folder and the
  // system's, never from the current folder or PATH; and a missing one
  // fails the call instead of stopping the program with a dialog box.
  DWORD previousMode = 0;
  ::SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  const HMODULE module =
      ::LoadLibraryExW(wide.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  const DWORD error = ::GetLastError();
  ::SetThreadErrorMode(previousMode, nullptr);
  if (module == nullptr) return Failure{MessageFor(error)};
  return static_cast<void*>(module);
}

void* ModuleEntry(void* module, const char* name) {
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
}

}  // namespace kesto::os
