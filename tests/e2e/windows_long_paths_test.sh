#!/usr/bin/env bash
# kesto-tag.exe under Wine in folders more than 300 characters deep, far past
# the 260 an ordinary Windows path may have: make-sample writes a recording
# there, info and verify read it (by a drive path, a path from the drive's
# root and one relative to the current folder), export writes an MJPEG video
# (mkv, and mp4, whose writer reads its file back) and extract its pictures
# into such folders. Each answer and file is compared with the host's
# kesto-tag on the same recording at a short path; nothing may be left
# beside the outputs. A difference fails and is shown.
#
# Usage: windows_long_paths_test.sh KESTO_TAG_EXE HOST_KESTO_TAG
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
# The folders' Chinese names reach the program as Unicode only from a UTF-8
# locale.
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY  # console programs only

root=$(mktemp -d "${TMPDIR:-/tmp}/kesto-long.XXXXXX")
trap 'rm -rf "$root"' EXIT
faults=0
checked=0

fault() {
  echo "FAULT: $*" >&2
  faults=$((faults + 1))
}

# The deep folder: names of 50 characters, one with spaces and Chinese ones,
# until the part below $root is over 300 characters (as Windows counts them,
# which ${#} does in a UTF-8 locale).
below=""
level=0
while [ "${#below}" -lt 300 ]; do
  name="a folder with a long name for the path to grow 0123-$level"
  [ "$level" -eq 2 ] && name="证据 文件夹 long path-$level"
  below="${below:+$below/}$name"
  level=$((level + 1))
done
deep="$root/$below"
mkdir -p "$deep"
# As Wine names it, on its drive for the whole file system (winepath -w
# stops at 260 characters).
deep_win="Z:${deep//\//\\}"
echo "deep folder: ${#deep_win} characters as Windows names it"
[ "${#deep_win}" -gt 300 ] || fault "the deep folder is only ${#deep_win} characters long"

# JSON with the fields that name a path (each side its own) taken out, and
# Windows' line ends made plain.
plain_json() {
  tr -d '\r' | sed -E 's/"(path|dir|out)":"([^"\\]|\\.)*"/"\1":"PATH"/g'
}

# same NAME HOST_OUTPUT WINDOWS_OUTPUT: both the same.
same() {
  checked=$((checked + 1))
  if ! cmp -s "$2" "$3"; then
    fault "$1 differs from the host's"
    diff "$2" "$3" | head -n 10 >&2 || true
  fi
}

# windows ARGS...: kesto-tag.exe's output, its status on a last line.
windows() {
  local status=0
  wine "$exe" "$@" 2>"$root/wine.err" || status=$?
  echo "status $status"
}
host() {
  local status=0
  "$host" "$@" 2>/dev/null || status=$?
  echo "status $status"
}

# The recording: made by kesto-tag.exe deep down, by the host at a short
# path; the same bytes.
"$host" make-sample "$root/short" >/dev/null
windows make-sample "$deep_win\\rec" >"$root/make.txt"
grep -q '^status 0$' "$root/make.txt" || fault "make-sample into the deep folder: $(cat "$root/make.txt" "$root/wine.err")"
for file in index.cfg record_0.tag record_1.tag record_2.tag record_3.tag; do
  checked=$((checked + 1))
  cmp -s "$root/short/$file" "$deep/rec/$file" || fault "make-sample's $file in the deep folder differs from the host's"
done

# Read: by its drive path, from the drive's root, and from the current
# folder.
host info "$root/short/record_0.tag" --json | plain_json >"$root/host-info.txt"
windows info "$deep_win\\rec\\record_0.tag" --json | plain_json >"$root/windows-info.txt"
same "info by the drive path" "$root/host-info.txt" "$root/windows-info.txt"
host verify "$root/short/record_0.tag" --json | plain_json >"$root/host-verify.txt"
windows verify "$deep/rec/record_0.tag" --json | plain_json >"$root/windows-verify.txt"
same "verify from the drive's root" "$root/host-verify.txt" "$root/windows-verify.txt"
(cd "$root" && windows verify "$below/rec/record_0.tag" --json) | plain_json >"$root/windows-verify-relative.txt"
same "verify from the current folder" "$root/host-verify.txt" "$root/windows-verify-relative.txt"
grep -q '"good":2042' "$root/host-verify.txt" || fault "the host's verify found not every frame good"

# Export: into a deep folder, the video's packets as the host's.
mkdir -p "$deep/export" "$root/host-export"
for clip in clip.mkv clip.mp4; do
  host export "$root/short/record_0.tag" --from 100 --to 400 --json "$root/host-export/$clip" |
    plain_json >"$root/host-export.txt"
  windows export "$deep_win\\rec\\record_0.tag" --from 100 --to 400 --json "$deep_win\\export\\$clip" |
    plain_json >"$root/windows-export.txt"
  same "export $clip" "$root/host-export.txt" "$root/windows-export.txt"
  for side in "$root/host-export" "$deep/export"; do
    ffprobe -v error -show_entries packet=stream_index,pts_time,duration_time,size -show_data_hash md5 \
      -of csv=p=0 "$side/$clip" >"$side.packets" 2>&1 || true
  done
  [ -s "$root/host-export.packets" ] || fault "the host wrote no $clip"
  same "export $clip's packets" "$root/host-export.packets" "$deep/export.packets"
done

# Extract: into a deep folder it makes, the pictures' bytes as the host's.
host extract "$root/short/record_0.tag" --from 1000 --to 1060 --dir "$root/host-pictures" --json |
  plain_json >"$root/host-extract.txt"
windows extract "$deep_win\\rec\\record_0.tag" --from 1000 --to 1060 --dir "$deep_win\\pictures\\set 一" --json |
  plain_json >"$root/windows-extract.txt"
same "extract" "$root/host-extract.txt" "$root/windows-extract.txt"
checked=$((checked + 1))
if [ "$(ls "$root/host-pictures" | wc -l)" -ne 61 ] || ! diff -r "$root/host-pictures" "$deep/pictures/set 一" >/dev/null 2>&1; then
  fault "the pictures extracted into the deep folder differ from the host's"
  diff -r "$root/host-pictures" "$deep/pictures/set 一" 2>&1 | head -n 5 >&2 || true
fi

# Nothing beside the outputs: no temporary file left by a write or rename.
checked=$((checked + 1))
left=$(find "$deep" -name '.*' -print)
[ -z "$left" ] || fault "left in the deep folder: $left"

echo "$checked checks in a folder ${#deep_win} characters deep, $faults faults"
[ "$faults" -eq 0 ]
