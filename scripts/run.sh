#!/usr/bin/env bash
# Installs what is missing, builds the programs, writes the sample recording
# once and starts the player on it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kesto_install_missing

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTO_BUILD_TESTS=OFF
cmake --build "$build" -j"$(nproc)"

sample="$build/sample"
if [ ! -f "$sample/index.cfg" ]; then
  "$build/tools/kesto-tag" make-sample "$sample"
fi
exec "$build/kesto-player" "$sample/record_0.tag"
