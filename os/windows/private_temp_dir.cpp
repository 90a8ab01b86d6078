// The private temporary folder on Windows: a fresh random name under the
// folder GetTempPathW names, created with access for the user alone.
#include "os/private_temp_dir.h"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <filesystem>
#include <vector>
#include <system_error>

#include "os/windows/win32.h"

namespace kesto::os {
namespace {

constexpr int NameAttempts = 100;

// Twelve letters and digits from the system's random source: no other
// program can guess the folder's name before it is made.
std::string RandomName() {
  constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[12];
  if (!BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return {};
  std::string name;
  for (const unsigned char byte : bytes) name += Letters[byte % (sizeof Letters - 1)];
  return name;
}

// Access rules that let in the user alone, for the folder and all it will
// hold, none taken over from the folder above: the Windows form of 0700.
std::wstring UserOnlyRules() {
  const windows::CurrentUser user;
  wchar_t* sid = nullptr;
  if (user.Sid() == nullptr || !::ConvertSidToStringSidW(user.Sid(), &sid)) return {};
  std::wstring rules = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
  ::LocalFree(sid);
  return rules;
}

}  // namespace

std::string SystemTempFolder() {
  std::wstring folder(MAX_PATH + 1, L'\0');
  DWORD length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  if (length > folder.size()) {
    folder.resize(length);
    length = ::GetTempPathW(static_cast<DWORD>(folder.size()), folder.data());
  }
  if (length == 0 || length > folder.size()) return "C:/Windows/Temp/";
  folder.resize(length);
  std::string path = windows::PathFromSystem(folder);
  if (path.back() != '/') path += '/';
  return path;
}

PrivateTempDir::PrivateTempDir() {
  const std::wstring rules = UserOnlyRules();
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (rules.empty() ||
      !::ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
    return;
  }
  SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
  const std::string base = SystemTempFolder();
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string name = RandomName();
    if (name.empty()) break;
    const std::string folder = base + "kesto-player-" + name;
    // CreateDirectoryW never opens a folder that is there already.
    if (::CreateDirectoryW(windows::Wide(folder).c_str(), &security)) {
      path_ = folder + "/";
      break;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  ::LocalFree(descriptor);
}

namespace {

// Removes what it can of the tree at path, each entry once: a file another
// program holds open (a viewer, a virus scanner) stays, with the folders
// above it. The library's remove_all tries such a file again and again, and
// the program would never end.
void RemoveTreeOnce(const std::filesystem::path& path) {
  std::error_code error;
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
    for (const auto& entry : entries) RemoveTreeOnce(entry);
  }
  std::filesystem::remove(path, error);
}

}  // namespace

PrivateTempDir::~PrivateTempDir() {
  if (path_.empty()) return;
  // A wide path: a narrow one would be read in the ANSI code page, not UTF-8.
  RemoveTreeOnce(std::filesystem::path(windows::Wide(path_)));
}

}  // namespace kesto::os
