// What every Windows file of os/ shares: UTF-8 paths turned into the wide
// characters the system takes and back, the whole paths every call is
// given, the path of an open file, and the system's error messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesto::os::windows {

// The UTF-8 text as UTF-16. Text that is not UTF-8 becomes a name no
// Windows file can have (a control character), so the call it is handed to
// fails ("The filename, directory name, or volume label syntax is
// incorrect") instead of reaching a file under a mangled name.
std::wstring Wide(const std::string& utf8);

// The path every call that takes a path is given: whole ("\\?\C:\...",
// "\\?\UNC\server\share\..."), so that it may be as long as the file
// system allows, where the ordinary form stops at 260 characters unless the
// computer is set otherwise. A path relative to the current folder is made
// whole against it first; '/' becomes '\', and "." and ".." are resolved
// here, since the system takes the whole form literally. A path in the
// whole form already, a device's ("\\.\...") and one that is not UTF-8
// (see Wide) are passed on as they are.
std::wstring SystemPath(const std::string& utf8);

// UTF-16 from the system as UTF-8; unpaired surrogates become U+FFFD.
std::string Utf8(const wchar_t* text, std::size_t length);
std::string Utf8(const std::wstring& text);

// A path from the system in the form os/ hands out: '/' between folders,
// without the "\\?\" that marks a path the system did not parse.
std::string PathFromSystem(const std::wstring& path);

// The function name of ntdll.dll, which every process has loaded, or null:
// taken by name, so that the programs import no DLL beyond those the
// package names as Windows' own.
void* NtFunction(const char* name);

// The path of the file or folder the handle (a HANDLE) has open, links
// and junctions resolved, in the "\\?\" form that any name may be added
// to; empty on failure, with the system's error set.
std::wstring FinalPathOf(void* handle);

// A file time (a FILETIME's two halves: 100-nanosecond steps since 1601)
// as 100-nanosecond steps since 1970, the POSIX epoch; negative before it.
std::int64_t UnixTicksOf(unsigned long high, unsigned long low);
inline constexpr std::int64_t TicksPerSecond = 10000000;

// The system's message for error code (a GetLastError value), in UTF-8,
// without the trailing period and line break.
std::string MessageFor(unsigned long code);

// The message for the error of the call just made.
std::string LastErrorText();

// The account running the program, as its token holds it.
class CurrentUser {
 public:
  CurrentUser();
  // Its security identifier (a PSID), or null when the token could not be
  // read; valid while the object lives.
  void* Sid() const;

 private:
  std::vector<unsigned char> token_;
};

}  // namespace kesto::os::windows
