#!/usr/bin/env bash
# SIGTERM, SIGHUP and SIGINT end kesto-player while its start-up message box
# (a PATH that opens nothing) waits for a click: status 0, no process left,
# its private temporary folder removed. Runs on Qt's offscreen platform, so
# no display is needed; the box is up whenever the signal comes, since the
# program handles signals only in an event loop and the box's is its first.
#   quit_at_start_test.sh KESTO_PLAYER
set -uo pipefail
player=$(realpath "$1")
scratch=$(mktemp -d)
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

poll() {  # tenths of a second, then a command
  local tenths=$1
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
holds_folder() { compgen -G "$scratch/tmp/kesto-player-*" >/dev/null; }
ended() { ! kill -0 "$pid" 2>/dev/null; }

for signal in TERM HUP INT; do
  mkdir -p "$scratch/tmp"
  (cd "$scratch" && exec env TMPDIR="$scratch/tmp" QT_QPA_PLATFORM=offscreen "$player" "$scratch/missing.tag") \
    >"$scratch/$signal.log" 2>&1 &
  pid=$!
  if ! poll 100 holds_folder; then
    fail "SIG$signal: kesto-player made no private folder in 10 s; $(cat "$scratch/$signal.log")"
    continue
  fi
  sleep 0.5  # the box may well be up by now; the test holds either way
  kill -"$signal" "$pid"
  if ! poll 100 ended; then
    fail "SIG$signal: kesto-player still runs 10 s after the signal"
    kill -KILL "$pid"
  fi
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "SIG$signal: status $status, not 0; $(cat "$scratch/$signal.log")"
  left=$(ls -A "$scratch/tmp" | grep '^kesto-player-')
  [ -z "$left" ] || fail "SIG$signal: the private folder stays: $left"
  rm -rf "$scratch/tmp"
done

[ "$failures" -eq 0 ] && echo "signals at start-up checked"
exit $((failures > 0))
