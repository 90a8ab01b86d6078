#!/bin/sh
# Checks that nothing outside os/ calls the system's file, process or module
# calls, POSIX's or Windows', nor includes their headers: os/ is the one folder another operating
# system has to give again. Tests and fuzz targets are left out, as they
# make broken files and odd processes on purpose. Prints each hit and fails
# when there is one. Usage: system_calls_test.sh SOURCE_ROOT
set -eu
root=$1
calls='open|openat|creat|close|read|write|pread|pwrite|lseek|fstat|stat|lstat|fsync|fdatasync|truncate|ftruncate|unlink|unlinkat|rename|renameat|mkdir|mkdirat|rmdir|mkdtemp|readlink|realpath|opendir|readdir|isatty|pipe|pipe2|dup|dup2|fcntl|fork|execv|execvp|waitpid|kill|sigaction|pthread_sigmask|dlopen|dlsym|dlclose|dlerror'
# A call written as the house writes system calls (::name, not ns::name), or one of the
# names no other library has, however written; and the headers that bring them.
# Windows' own calls are named alike, with their headers.
windows='CreateFileW|MoveFileExW|DeleteFileW|CreateDirectoryW|GetFileAttributesW|FindFirstFileExW|LoadLibraryExW|LoadLibraryW|GetProcAddress|GetModuleFileNameW|SetConsoleCtrlHandler|GetTempPathW|_open_osfhandle|_get_osfhandle|sched_getaffinity'
pattern="(^|[^A-Za-z0-9_])::($calls|ReadFile|WriteFile)\(|(^|[^A-Za-z0-9_])(dlopen|dlsym|readlink|realpath|sigaction|pipe2|fstat|lseek|pread|mkdtemp|isatty|$windows)\(|#include <(unistd|fcntl|dlfcn|dirent|spawn|sys/stat|sys/wait|sys/mman|windows|io|aclapi|shellapi)\.h>"
cd "$root"
hits=$(find . \( -path ./os -o -path ./tests -o -path ./fuzz -o -path './build*' -o -path ./.git \) -prune -o \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print | sort | xargs -r grep -HnE "$pattern" || true)
if [ -n "$hits" ]; then
  echo "system calls outside os/:"
  echo "$hits"
  exit 1
fi
echo "no system calls outside os/"
