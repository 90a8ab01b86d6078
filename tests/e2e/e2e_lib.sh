# What the end-to-end scripts share: waiting for a condition, and comparing
# a screenshot with an independent decode. Sourced, not run.

# alive PID: the process runs.
alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

# poll SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds; fails
# after SECONDS.
poll() {
  local seconds=$1
  shift
  local deadline=$(($(date +%s%N) + seconds * 1000000000))
  until "$@"; do
    [ "$(date +%s%N)" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}

# Largest difference of one colour channel between two pictures, 0 to 255;
# 999 when they differ in size.
max_difference() {
  local report
  report=$(compare -metric PAE "$1" "$2" null: 2>&1) || true
  # "RAW (NORMALISED)", the normalised value a fraction of full scale
  case $report in
    [0-9]*\(*\)) awk -v r="$report" 'BEGIN { sub(/.*\(/, "", r); printf "%d\n", r * 255 + 0.5 }' ;;
    *) echo 999 ;;
  esac
}
