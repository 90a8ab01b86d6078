#!/usr/bin/env bash
# kesto-tag survey of the full card kesto-survey-bench wrote, read cold, against
# kesto-tag verify --quick of the same card, also cold: both read the 512-byte
# header block of every slot (verify also each frame's JPEG bytes, holes of the
# sparse files). Before each run the card's pages are dropped from the page
# cache (dd iflag=nocache, the card's files alone), so each run waits for the
# disk as a card reader would. Median wall time of RUNS runs.
#
# Usage: bench/survey_cold_bench.sh BUILD_DIR [RUNS]   (RUNS defaults to 3)
set -euo pipefail

build="${1:?usage: survey_cold_bench.sh BUILD_DIR [RUNS]}"
runs="${2:-3}"
tag="$build/tools/kesto-tag"
card="$build/bench-data/survey-full-card"
[ -x "$tag" ] || { echo "survey_cold_bench: $tag: not found or not executable" >&2; exit 2; }
[ -f "$card/complete" ] || { echo "survey_cold_bench: $card: run kesto-survey-bench first" >&2; exit 2; }

drop() { local f; for f in "$card"/record_*.tag; do dd if="$f" iflag=nocache count=0 status=none; done; }

median_ns() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    drop
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

survey=$(median_ns "$tag" survey "$card" --json)
quick=$(median_ns "$tag" verify "$card" --quick)
echo "| Figure | Ours | Reference (same run) | Ratio | Target | Met |"
echo "|---|---|---|---|---|---|"
awk -v o="$survey" -v r="$quick" 'BEGIN {
  printf "| kesto-tag survey of a full card, 524,288 slots, cold, wall time | %.2f s | kesto-tag verify --quick %.2f s | %.2f | ratio <= 2.0 | %s |\n",
    o / 1e9, r / 1e9, o / r, (o / r <= 2.0 ? "yes" : "**no**") }'
