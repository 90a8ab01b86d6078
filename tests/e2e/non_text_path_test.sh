#!/usr/bin/env bash
# kesto-player opens a recording named on its command line by bytes that are
# not UTF-8 (a folder "rec" + 0xFF): its first frame is shown, which the
# temporary picture, the frame's JPEG as kesto-tag reads it, proves. Runs on
# Qt's offscreen platform, so no display is needed.
#   non_text_path_test.sh KESTO_PLAYER KESTO_TAG
set -uo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
player=$(realpath "$1")
tag=$(realpath "$2")
scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

folder="$scratch/rec$(printf '\377')"
"$tag" make-sample "$folder" >/dev/null || fail "make-sample"
"$tag" frame "$folder" 0 --out "$scratch/frame0.jpg" >/dev/null || fail "kesto-tag frame"
mkdir "$scratch/tmp"
(cd "$scratch" && exec env TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen "$player" "$folder/record_0.tag") \
  >"$scratch/player.log" 2>&1 &
pid=$!

shown() { cmp -s "$scratch"/tmp/kesto-player-*/tmp.jpg "$scratch/frame0.jpg"; }
poll 10 shown || fail "frame 0 of the recording was not shown in 10 s; $(cat "$scratch/player.log")"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=""
[ "$status" -eq 0 ] || fail "status $status after SIGTERM; $(cat "$scratch/player.log")"
echo "a path that is not UTF-8 opens from the command line"
