#!/usr/bin/env bash
# Runs a Windows program under Wine for ctest, gtest_discover_tests and
# scripts/windows.sh: finds its DLLs in the folders given (Unix paths joined
# by ':'), points Qt at the plugins beside them, and keeps Wine's own prefix
# in the build cache rather than in ~/.wine.
#
# Usage: wine-run.sh [--dll-path DIR:DIR...] PROGRAM.exe [ARGS...]
set -euo pipefail

to_windows_path() { printf 'Z:%s' "${1//\//\\}"; }

main() {
  local dll_path="" winepath="" dir
  if [ "${1:-}" = "--dll-path" ]; then dll_path="$2"; shift 2; fi

  local IFS=':'
  for dir in $dll_path; do
    [ -d "$dir" ] || continue
    winepath+="${winepath:+;}$(to_windows_path "$dir")"
    # Qt looks for plugins beside its own prefix; under Wine tell it where.
    if [ -z "${QT_PLUGIN_PATH:-}" ] && [ -d "$dir/../plugins/platforms" ]; then
      export QT_PLUGIN_PATH
      QT_PLUGIN_PATH="$(to_windows_path "$(cd "$dir/../plugins" && pwd)")"
    fi
  done
  unset IFS

  export WINEPATH="$winepath${WINEPATH:+;$WINEPATH}"
  export WINEPREFIX="${WINEPREFIX:-${KESTO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kesto-player-windows}/wine}"
  # No Mono or Gecko installer dialogs, no debug chatter on stderr.
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINEDEBUG="${WINEDEBUG:--all}"
  exec wine "$@"
}

main "$@"
