#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test through CTest; then the same suite built with the address and
# undefined-behaviour sanitizers, and each fuzz target for a short while.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kesto_install_missing

build="$root/build-test"
# The "linux" preset of CMakePresets.json: a debug build, warnings as errors.
cmake -S "$root" --preset linux -B "$build"
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"

# The 4 GiB container test has run above; under the sanitizers it would only
# repeat the same libav calls ten times slower.
CTEST_ARGS="-LE large" bash "$root/scripts/sanitizers.sh"
bash "$root/scripts/fuzz.sh"
