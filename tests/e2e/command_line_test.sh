#!/usr/bin/env bash
# kesto-player's --help and --version answer on standard output and exit 0
# without a window, even with no display at all; an unknown option or a
# second PATH ends with status 2 and a message. The version is kesto-tag's.
#   command_line_test.sh KESTO_PLAYER KESTO_TAG
set -uo pipefail
player=$1 tag=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run ARGS...: the player with no display to open a window on; sets status.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$player" "$@" \
    >"$scratch/out" 2>"$scratch/err"
  status=$?
}

run --help
[ "$status" -eq 0 ] || fail "--help ended with status $status: $(cat "$scratch/err")"
head -n 1 "$scratch/out" | grep -qx 'usage: kesto-player \[PATH\]' || fail "--help printed: $(head -n 3 "$scratch/out")"
grep -q -- '--version' "$scratch/out" || fail "--help does not name --version"
[ ! -s "$scratch/err" ] || fail "--help wrote to standard error: $(cat "$scratch/err")"
run -h
[ "$status" -eq 0 ] && head -n 1 "$scratch/out" | grep -q '^usage: kesto-player' || fail "-h: status $status"

run --version
expected="kesto-player $("$tag" --version | sed 's/^kesto-tag //')"
[ "$status" -eq 0 ] || fail "--version ended with status $status: $(cat "$scratch/err")"
[ "$(cat "$scratch/out")" = "$expected" ] || fail "--version printed \"$(cat "$scratch/out")\", not \"$expected\""

for args in "--bogus" "-x" "one two" "-platform offscreen one two"; do
  # shellcheck disable=SC2086  # two words on purpose
  run $args
  [ "$status" -eq 2 ] || fail "\"$args\" ended with status $status, not 2"
  grep -q "^kesto-player: .*; try 'kesto-player --help'$" "$scratch/err" || fail "\"$args\" said: $(cat "$scratch/err")"
  [ ! -s "$scratch/out" ] || fail "\"$args\" wrote to standard output: $(cat "$scratch/out")"
done

# Qt's own options are Qt's: with them the window opens (offscreen here) and
# a signal ends it as it ends any run.
QT_QPA_PLATFORM=xcb timeout -s TERM 3 "$player" -platform offscreen -style=fusion -reverse \
  >"$scratch/out" 2>"$scratch/err"
status=$?
[ "$status" -eq 124 ] || fail "-platform offscreen -style=fusion -reverse ended with status $status: $(cat "$scratch/err")"

[ "$failures" -eq 0 ] && echo "kesto-player's command line answered as it should"
exit $((failures > 0))
