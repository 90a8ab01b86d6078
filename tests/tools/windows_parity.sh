#!/usr/bin/env bash
# kesto-tag.exe under Wine answers as the host's kesto-tag does, on the same
# recordings: a sample, and a copy of it with damaged frames. Every command's
# JSON (line ends aside), the frames' and extracted files' bytes, and the
# exported videos' packets are compared. A difference fails and is shown.
#
# Usage: windows_parity.sh KESTO_TAG_EXE HOST_KESTO_TAG
# WINEPREFIX names the Wine prefix to use (made ready beforehand).
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 KESTO_TAG_EXE HOST_KESTO_TAG" >&2
  exit 2
fi
exe=$(realpath "$1")
host=$(realpath "$2")
: "${WINEPREFIX:?WINEPREFIX must name a ready Wine prefix}"
export WINEPREFIX WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY  # console programs only

root=$(mktemp -d "${TMPDIR:-/tmp}/kesto-parity.XXXXXX")
trap 'rm -rf "$root"' EXIT
faults=0
checked=0
last=0  # the comparison number of the last command run

# run SIDE ARGS...: the command's output with Windows' line ends made plain,
# and its status on a last line.
run() {
  local side=$1 status=0
  shift
  if [ "$side" = host ]; then
    "$host" "$@" 2>/dev/null || status=$?
  else
    wine "$exe" "$@" 2>/dev/null || status=$?
  fi | tr -d '\r'
  echo "status $status"
}

# same NAME ARGS...: both sides give the same output and status; ARGS may
# hold @OUT@, a path each side gets its own of.
same() {
  local name=$1 args=() a
  shift
  checked=$((checked + 1))
  last=$checked
  for side in host windows; do
    args=()
    for a in "$@"; do args+=("${a//@OUT@/$root/$side-$checked}"); done
    run "$side" "${args[@]}" | sed "s|$root/$side-$checked|OUT|g" >"$root/$side.txt"
  done
  if ! cmp -s "$root/host.txt" "$root/windows.txt"; then
    echo "DIFFERS: $name" >&2
    diff "$root/host.txt" "$root/windows.txt" | head -n 20 >&2 || true
    faults=$((faults + 1))
  fi
}

# same_files NAME: what the last command wrote at each side's OUT, a file
# or a folder.
same_files() {
  checked=$((checked + 1))
  # Neither writing anything (a frame out of range) is the same too.
  if [ ! -e "$root/host-$last" ] && [ ! -e "$root/windows-$last" ]; then return; fi
  if ! diff -r "$root/host-$last" "$root/windows-$last" >/dev/null 2>&1; then
    echo "DIFFERS: $1" >&2
    diff -r "$root/host-$last" "$root/windows-$last" 2>&1 | head -n 5 >&2 || true
    faults=$((faults + 1))
  fi
}

# same_video NAME: the packets (times, sizes, bytes) of the videos the last
# command wrote at each side's OUT.mkv.
same_video() {
  local side
  checked=$((checked + 1))
  for side in host windows; do
    ffprobe -v error -show_entries packet=stream_index,pts_time,duration_time,size -show_data_hash md5 \
      -of csv=p=0 "$root/$side-$last.mkv" >"$root/$side.packets" 2>&1 || true
  done
  if ! cmp -s "$root/host.packets" "$root/windows.packets" || [ ! -s "$root/host.packets" ]; then
    echo "DIFFERS: $1" >&2
    diff "$root/host.packets" "$root/windows.packets" | head -n 10 >&2 || true
    faults=$((faults + 1))
  fi
}

"$host" make-sample "$root/sample" >/dev/null
cp -r "$root/sample" "$root/damaged"
# Zeros over three frames' data, and a slot header cut short.
for offset in 70000 140000 300000; do
  dd if=/dev/zero of="$root/damaged/record_0.tag" bs=1 seek="$offset" count=4000 conv=notrunc status=none
done
dd if=/dev/zero of="$root/damaged/record_1.tag" bs=1 seek=0 count=64 conv=notrunc status=none

for name in sample damaged; do
  r="$root/$name/record_0.tag"
  same "$name: info" info "$r"
  same "$name: verify" verify "$r" --json
  same "$name: verify --quick" verify "$r" --quick --json
  same "$name: verify --gap 2" verify "$r" --gap 2 --json
  same "$name: survey" survey "$r" --json
  same "$name: find" find "$r" 2025-01-01T00:00:00 --json
  same "$name: find --sorted" find "$r" "2024-12-31 23:50:00" --sorted --json
  for n in 0 1 7 300 2040 5000; do
    same "$name: frame $n" frame "$r" "$n" --out @OUT@
    same_files "$name: frame $n's bytes"
  done
  same "$name: extract" extract "$r" --from 100 --to 160 --dir @OUT@ --json
  same_files "$name: extracted files"
  same "$name: activity" activity "$r" --json
  same "$name: activity in a region" activity "$r" --region 0,0,176,144 --json
  same "$name: export" export "$r" --from 0 --to 400 --json @OUT@.mkv
  same_video "$name: exported video"
  same "$name: view" view "$r" 300 --average 8 --auto-levels --gamma 1.3 --sharpen 1 --crop 10,10,200,150 --json \
    --out @OUT@
  same_files "$name: view's picture"
  same "$name: usage error" frame "$r"
done

echo "$checked comparisons, $faults differences"
[ "$faults" -eq 0 ]
