#!/usr/bin/env bash
# kesto-tag's bash completion offers each file name whole, a newline, a space
# or a glob character in it included, folders alone after --dir, and leaves
# the shell's options as it found them.
#   completion_test.sh COMPLETION_FILE
set -uo pipefail
completion=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cd "$scratch" || exit 1
touch $'rec\none.tag' 'rec two.tag' 'rec[*].tag' .rec-hidden
mkdir $'rec\ndir'

# The offers for a command line, NUL-separated, sorted.
offers() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _kesto_tag
           [ ${#COMPREPLY[@]} -eq 0 ] || printf "%s\0" "${COMPREPLY[@]}"' _ "$completion" "$@" | sort -z | tr '\0' '|'
}
expect() {  # expected ('|' after each offer), then the command line
  local want=$1 got
  shift
  got=$(offers "$@")
  [ "$got" = "$want" ] || fail "$(printf '%q ' "$@"): offered $(printf '%q' "$got"), not $(printf '%q' "$want")"
}

expect $'rec\ndir|rec\none.tag|rec two.tag|rec[*].tag|' kesto-tag info rec
expect $'rec\none.tag|' kesto-tag verify $'rec\no'
expect 'rec[*].tag|' kesto-tag export 'rec['
expect $'rec\ndir|' kesto-tag extract x --dir re
expect '.rec-hidden|' kesto-tag frame .rec
expect '' kesto-tag info nothing-here
expect "--all-frames|--gap|--json|--quick|" kesto-tag verify x --
expect "--all-frames|--dir|--from|--into-existing|--json|--to|" kesto-tag extract x --
expect '' kesto-tag export x --fps ''
expect 'below|bottom-right|' kesto-tag export x --time-at b
expect "--all-frames|--from|--json|--region|--to|" kesto-tag activity x --
expect '' kesto-tag activity x --region ''
expect '--check|--json|' kesto-tag acquire --
expect $'rec\ndir|' kesto-tag acquire re
expect '--json|' kesto-tag survey x --
expect 'survey|' kesto-tag su
expect '--auto-levels|--average|' kesto-tag view x 3 --a
expect '0.1|' kesto-tag view x 3 --gamma 0
expect '0|1|10|' kesto-tag view x 3 --contrast ''
expect '.rec-hidden|' kesto-tag view x 3 --out .rec

[ "$(bash -c 'source "$1"; COMP_WORDS=(kesto-tag info r); COMP_CWORD=2; _kesto_tag; shopt -p nullglob' _ "$completion")" = \
  "shopt -u nullglob" ] || fail "the completion leaves nullglob set"

[ "$failures" -eq 0 ] && echo "completion checked"
exit $((failures > 0))
