// The child-process runner on Windows: CreateProcessW with the standard
// handles routed as asked, and the child's times and peak memory from its
// process handle.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <vector>

namespace kesto::testing {
namespace {

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double Seconds(const FILETIME& t) {
  return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// One argument as the C runtime's command-line parser reads it back:
// quoted when it has spaces, tabs or quotes, with the backslashes before a
// quote doubled.
std::wstring Quoted(const std::string& argument) {
  const std::wstring wide = Wide(argument);
  if (!wide.empty() && wide.find_first_of(L" \t\"") == std::wstring::npos) return wide;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

// The child's end of one standard stream, inheritable, or null. For a
// capture, captureRead gets the parent's end.
HANDLE ChildEnd(DWORD standard, const Stream& stream, HANDLE* captureRead) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const bool input = standard == STD_INPUT_HANDLE;
  HANDLE end = nullptr;
  const auto inheritableCopy = [&](HANDLE handle) {
    HANDLE copy = nullptr;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::DuplicateHandle(::GetCurrentProcess(), handle, ::GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS);
    }
    return copy;
  };
  switch (stream.What()) {
    case Stream::Kind::Inherit: end = inheritableCopy(::GetStdHandle(standard)); break;
    case Stream::Kind::Null:
      end = ::CreateFileW(L"NUL", input ? GENERIC_READ : GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                          OPEN_EXISTING, 0, nullptr);
      break;
    case Stream::Kind::File:
      end = ::CreateFileW(Wide(stream.Path()).c_str(), input ? GENERIC_READ : GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, input ? OPEN_EXISTING : CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
      break;
    case Stream::Kind::Capture:
      if (!::CreatePipe(captureRead, &end, &inherited, 0)) return nullptr;
      ::SetHandleInformation(*captureRead, HANDLE_FLAG_INHERIT, 0);
      break;
    case Stream::Kind::Descriptor:
      end = inheritableCopy(reinterpret_cast<HANDLE>(::_get_osfhandle(stream.Fd())));
      break;
  }
  return end == INVALID_HANDLE_VALUE ? nullptr : end;
}

}  // namespace

ChildProcess::ChildProcess(const ChildCommand& command) {
  if (command.Arguments.empty()) return;
  HANDLE captureRead = nullptr;
  const HANDLE ends[3] = {ChildEnd(STD_INPUT_HANDLE, command.In, nullptr),
                          ChildEnd(STD_OUTPUT_HANDLE, command.Out, &captureRead),
                          ChildEnd(STD_ERROR_HANDLE, command.Err, nullptr)};
  std::wstring line;
  for (const std::string& argument : command.Arguments) line += (line.empty() ? L"" : L" ") + Quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ends[0];
  startup.hStdOutput = ends[1];
  startup.hStdError = ends[2];
  PROCESS_INFORMATION process{};
  start_ = Now();
  // The program is looked up beside this one, in the system's folders and
  // along PATH, ".exe" added, when it names no folder.
  const bool started =
      ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process) != 0;
  for (const HANDLE end : ends) {
    if (end != nullptr) ::CloseHandle(end);
  }
  if (captureRead != nullptr) {
    outputFd_ = started ? ::_open_osfhandle(reinterpret_cast<std::intptr_t>(captureRead), _O_RDONLY | _O_BINARY) : -1;
    if (outputFd_ < 0) ::CloseHandle(captureRead);
  }
  if (!started) return;
  ::CloseHandle(process.hThread);
  process_ = process.hProcess;
  pid_ = static_cast<pid_t>(process.dwProcessId);
}

ChildProcess::~ChildProcess() { Wait(); }

ChildResult ChildProcess::Wait() {
  ChildResult result;
  if (outputFd_ >= 0) {
    char chunk[4096];
    for (int n; (n = ::_read(outputFd_, chunk, sizeof chunk)) > 0;) result.Output.append(chunk, static_cast<std::size_t>(n));
    ::_close(outputFd_);
    outputFd_ = -1;
  }
  if (process_ == nullptr) return result;
  const auto process = static_cast<HANDLE>(process_);
  ::WaitForSingleObject(process, INFINITE);
  result.WallSeconds = Now() - start_;
  DWORD code = 0;
  FILETIME created{}, ended{}, kernel{}, user{};
  if (::GetProcessTimes(process, &created, &ended, &kernel, &user)) result.CpuSeconds = Seconds(kernel) + Seconds(user);
  PROCESS_MEMORY_COUNTERS memory{};
  if (::GetProcessMemoryInfo(process, &memory, sizeof memory)) result.PeakKb = static_cast<long>(memory.PeakWorkingSetSize / 1024);
  // An exception or the console ending it leaves an NTSTATUS error code
  // (0xC0000000 and above): no normal exit, as a signal is on POSIX.
  if (::GetExitCodeProcess(process, &code) && code < 0xC0000000U) result.ExitCode = static_cast<int>(code);
  ::CloseHandle(process);
  process_ = nullptr;
  pid_ = -1;
  return result;
}

ChildResult RunChild(const ChildCommand& command) { return ChildProcess(command).Wait(); }

ChildResult RunCapturingOutput(std::vector<std::string> arguments) {
  return RunChild({std::move(arguments), Stream::Null(), Stream::Capture(), Stream::Null()});
}

}  // namespace kesto::testing
