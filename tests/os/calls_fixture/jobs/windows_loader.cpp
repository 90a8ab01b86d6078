// A Windows call outside os/, which the check must report.
#include <windows.h>
void* Load(const wchar_t* path) { return LoadLibraryExW(path, nullptr, 0); }
