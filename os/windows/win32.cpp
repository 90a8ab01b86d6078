// UTF-8 and the system's wide characters, the whole paths the calls take,
// and the system's error messages.
#include "os/windows/win32.h"

#include <windows.h>
#include <winternl.h>

namespace kesto::os::windows {

// Converts in two passes, first to learn the length and then to fill the string. The size is
// passed explicitly, so no terminating NUL is counted.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return L"\x01";
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

std::wstring SystemPath(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  constexpr std::wstring_view Whole = L"\\\\?\\";
  constexpr std::wstring_view Device = L"\\\\.\\";
  if (wide.empty() || wide == L"\x01" || wide.starts_with(Whole) || wide.starts_with(Device)) return wide;
  // GetFullPathNameW works on the text alone (the current folder and, for
  // "c:name", the drive's own), at any length; it turns '/' into '\\' and
  // takes out "." and "..".
  std::wstring full(wide.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return wide;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);  // too small: length counts the end's NUL
  }
  if (full.starts_with(L"\\\\")) {
    // A share's path, unless it names a device ("nul" and the like).
    if (full.starts_with(Device) || full.starts_with(Whole)) return full;
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  if (full.size() >= 2 && full[1] == L':') return std::wstring(Whole) + full;
  return full;
}

std::string Utf8(const wchar_t* text, std::size_t length) {
  // The system call treats a zero length as an error, so empty text is answered here.
  if (length == 0) return {};
  const int size = static_cast<int>(length);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), text.size()); }

std::string PathFromSystem(const std::wstring& path) {
  std::wstring plain = path;
  // The longer prefix has to be tested first, since it also begins with the shorter one. For
  // example, \\?\UNC\host\share becomes \\host\share and finally //host/share, while \\?\C:\a
  // becomes C:/a.
  if (plain.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    plain = L"\\\\" + plain.substr(8);
  } else if (plain.rfind(L"\\\\?\\", 0) == 0) {
    plain = plain.substr(4);
  }
  std::string utf8 = Utf8(plain);
  // Replacing single bytes is fine in UTF-8: no byte of a multi-byte character equals a backslash.
  for (char& c : utf8) {
    if (c == '\\') c = '/';
  }
  return utf8;
}

void* NtFunction(const char* name) {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr ? nullptr : reinterpret_cast<void*>(::GetProcAddress(ntdll, name));
}

namespace {

// The object's own name when the system gives it in the DOS form
// ("\??\C:\..."), as the whole path; else empty. Wine names files so,
// and its GetFinalPathNameByHandleW stops at 260 characters where Windows'
// does not.
std::wstring DosObjectName(HANDLE handle) {
  using QueryObject = NTSTATUS(NTAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  static const auto query = reinterpret_cast<QueryObject>(NtFunction("NtQueryObject"));
  std::vector<unsigned char> buffer(sizeof(UNICODE_STRING) + 32768 * sizeof(wchar_t));
  ULONG size = 0;
  if (query == nullptr ||
      !NT_SUCCESS(query(handle, ObjectNameInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &size))) {
    return {};
  }
  const auto* name = reinterpret_cast<const UNICODE_STRING*>(buffer.data());
  const std::wstring text(name->Buffer, name->Length / sizeof(wchar_t));
  if (!text.starts_with(L"\\??\\") || text.size() < 7 || text[5] != L':') return {};
  return L"\\\\?\\" + text.substr(4);
}

}  // namespace

std::wstring FinalPathOf(void* handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = ::GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                                     FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) {
      const DWORD error = ::GetLastError();
      if (error != ERROR_MORE_DATA && error != ERROR_NOT_ENOUGH_MEMORY) return {};
      std::wstring named = DosObjectName(handle);
      if (named.empty()) ::SetLastError(error);
      return named;
    }
    // Too small a buffer gets the length it needs, the end's NUL counted.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length);
  }
}

std::string MessageFor(unsigned long code) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own buffer in the argument, hence the
  // cast and the LocalFree. IGNORE_INSERTS leaves placeholders such as %1 alone, as no arguments
  // are given.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "system error " + std::to_string(code);
  std::string text = Utf8(buffer, length);
  ::LocalFree(buffer);
  // As strerror words it: no full stop, no line break.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "system error " + std::to_string(code) : text;
}

std::string LastErrorText() { return MessageFor(::GetLastError()); }

CurrentUser::CurrentUser() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  token_.resize(size);
  // An empty token_ is the mark of failure that Sid tests.
  if (size == 0 || !::GetTokenInformation(token, TokenUser, token_.data(), size, &size)) token_.clear();
  ::CloseHandle(token);
}

void* CurrentUser::Sid() const {
  return token_.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(token_.data())->User.Sid;
}

std::int64_t UnixTicksOf(unsigned long high, unsigned long low) {
  constexpr std::int64_t UnixEpochTicks = 116444736000000000;  // from 1601 to 1970
  // Widened before the shift, because unsigned long has 32 bits on Windows.
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(high) << 32) | low) - UnixEpochTicks;
}

}  // namespace kesto::os::windows
