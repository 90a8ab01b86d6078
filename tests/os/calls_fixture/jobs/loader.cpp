// A fixture for the system-call check: a job that loads a module itself.
#include <dlfcn.h>
void* Load(const char* path) { return ::dlopen(path, RTLD_NOW); }
