#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# (gcc, warnings as errors) and runs the whole test suite through CTest with
# every sanitizer report fatal.
#
#   SANITIZE_BUILD  build folder (default build-asan under the repository)
#   CTEST_ARGS      further arguments for ctest (e.g. "-R robustness")
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kesto_install_missing

build="${SANITIZE_BUILD:-$root/build-asan}"
# gcc's may-be-uninitialized analysis misfires on the instrumented code
# (inside libstdc++'s <regex>, for one); every other warning stays an error.
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -O1 -Wno-maybe-uninitialized"
# The "linux" preset (a debug build, warnings as errors) with the sanitizers.
cmake -S "$root" --preset linux -B "$build" \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j2

# One leak is not ours: libdbus keeps a 1 KB buffer to the end of the
# process when the window program runs on a real display (the end-to-end
# test). Leaks of our own code and of Qt still fail.
suppressions="$build/lsan.supp"
echo "leak:libdbus-1.so" >"$suppressions"

# LeakSanitizer's tracer of GCC 12 misreads the dynamic TLS of modules loaded
# with dlopen once glibc 2.36 has resized a thread's table of them (export's
# video module and the libraries it brings, after the frame pass's threads):
# it dies at exit with "Tracer caught signal 11". Not following
# __tls_get_addr leaves those blocks to the ordinary heap scan; memory errors
# and leaks are found as before.
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"

# Every test, the end-to-end one under Xvfb included. The robustness memory
# test checks everything but its bound there: the sanitizers' own memory is
# not the program's.
# shellcheck disable=SC2086
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900 ${CTEST_ARGS:-}
