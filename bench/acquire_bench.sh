#!/usr/bin/env bash
# kesto-tag acquire against the plain tools that do its work without its
# checks: cp -r of the card folder, then sha256sum of the originals and of
# the copy (target: ratio at most 1.3). The card is a recording folder of
# some hundred MB: the demo ring's four data files, each four times over,
# beside its index. acquire also flushes each copy to the disk and drops
# its cached pages before reading it back, which cp does not; the card is
# read from the page cache on both sides after a warm-up run. Each figure is the median wall time of several runs.
#
# Usage: bench/acquire_bench.sh BUILD_DIR [RUNS]   (RUNS defaults to 5)
set -euo pipefail

build="${1:?usage: acquire_bench.sh BUILD_DIR [RUNS]}"
runs="${2:-5}"
tag="$build/tools/kesto-tag"
[ -x "$tag" ] || { echo "acquire_bench: $tag: not found or not executable" >&2; exit 2; }

# On the disk the build is on, not a memory file system: the copy is
# written where a user's would be.
work="$(mktemp -d -p "$build")"
trap 'rm -rf "$work"' EXIT

"$tag" make-sample "$work/sample" >/dev/null
card="$work/card"
mkdir "$card"
cp "$work/sample/index.cfg" "$card/"
for file in "$work"/sample/record_*.tag; do
  cat "$file" "$file" "$file" "$file" > "$card/$(basename "$file")"
done
bytes=$(cat "$card"/* | wc -c)

median_ns() {  # median wall time of "$@", the copy removed before each run
  local times=() i start end
  rm -rf "$work/case"; "$@" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    rm -rf "$work/case"
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

ours=$(median_ns "$tag" acquire "$card" "$work/case")
reference=$(median_ns sh -c 'cp -r "$1" "$2" && sha256sum "$1"/* && sha256sum "$2"/*' sh "$card" "$work/case")

echo "| figure | ours | reference | ratio | target |"
echo "| --- | --- | --- | --- | --- |"
awk -v b="$bytes" -v o="$ours" -v r="$reference" -v n="$runs" \
  'BEGIN { printf "| acquire of a %.0f MB card folder vs cp -r + sha256sum of both (median of %d) | %.1f ms | %.1f ms | %.2f | at most 1.3 |\n", b / 1e6, n, o / 1e6, r / 1e6, o / r }'
