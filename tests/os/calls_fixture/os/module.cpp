// A fixture for the system-call check: os/ may call the system.
#include <dlfcn.h>
void* Load(const char* path) { return ::dlopen(path, RTLD_NOW); }
