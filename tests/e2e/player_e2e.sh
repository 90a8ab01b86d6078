#!/usr/bin/env bash
# Drives the real kesto-player under a private Xvfb the way a person would
# (menu, file dialog, buttons, a click on the picture, closing the window) and
# checks what the window shows against an independent decode of the recording:
# the frame's JPEG bytes from kesto-tag, decoded by djpeg with the player's
# floating-point IDCT. Nothing is read back from the program's own output.
#
# Usage: player_e2e.sh KESTO_PLAYER KESTO_TAG CLOSE_WINDOW OUTPUT_DIR
# OUTPUT_DIR receives the screenshots and logs; it is kept when the test fails.
set -Eeuo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 KESTO_PLAYER KESTO_TAG CLOSE_WINDOW OUTPUT_DIR" >&2
  exit 2
fi
player_bin=$1
tag_bin=$2
close_bin=$3
out=$4

# Where the main window's controls lie in its client area (below the menu).
readonly client_width=571 client_height=343
readonly picture_x=12 picture_y=14          # Image1 at 2,4 inside Panel1 at 10,10
readonly picture_w=352 picture_h=288
readonly step_back_x=400 step_back_y=58     # centre of "-1" (376,42 49x33)
readonly play_x=468 play_y=58               # centre of the play button (440,35 57x46)
readonly step_fwd_x=532 step_fwd_y=58       # centre of "+1" (512,42 41x33)
readonly title='Kesto播放器'
# A rounding difference between two IDCT builds is tolerated, nothing more.
readonly tolerance=1

started=$(date +%s%N)
root=""
xvfb_pid=""
player_pid=""
max_diff_seen=0
shot_no=0
shot_name=""

say() { printf '%s\n' "$*"; }
step() { printf '\n== %s\n' "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

alive() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null; }

stop_process() {  # pid: TERM, then KILL if it lingers
  local pid=$1
  alive "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 20); do
    alive "$pid" || break
    sleep 0.1
  done
  if alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  wait "$pid" 2>/dev/null || true
}

cleanup() {
  local status=$?
  trap - ERR
  set +e
  stop_process "$player_pid"
  stop_process "$xvfb_pid"
  [ -n "$root" ] && rm -rf "$root"
  if [ "$status" -eq 0 ]; then
    rm -rf "$out"
  else
    printf '\nScreenshots and logs kept in %s\n' "$out" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'fail "command failed at line $LINENO: $BASH_COMMAND"' ERR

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

for tool in Xvfb xdotool import convert compare djpeg cmp timeout; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
for bin in "$player_bin" "$tag_bin" "$close_bin"; do
  [ -x "$bin" ] || fail "$bin is not an executable"
done

rm -rf "$out"
mkdir -p "$out"
root=$(mktemp -d "${TMPDIR:-/tmp}/kesto-e2e.XXXXXX")
mkdir -p "$root/frames" "$root/work" "$root/home" "$root/config" "$root/cache"
mkdir -m 700 "$root/tmp" "$root/runtime"

# --- 1. A private X server -------------------------------------------------
step "Starting Xvfb"
# Any number that is free: Xvfb refuses a display that another server holds,
# and reports on -displayfd once it accepts connections.
display=""
for n in $(seq 90 139); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  : >"$root/displayfd"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp \
    3>"$root/displayfd" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  ready() { [ -s "$root/displayfd" ] || ! alive "$xvfb_pid"; }
  poll 10 ready || true
  if alive "$xvfb_pid" && [ -s "$root/displayfd" ]; then
    display=":$n"
    break
  fi
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display" ] || fail "no free display between :90 and :139 (see $out/xvfb.log)"
export DISPLAY=$display
unset XAUTHORITY
say "Xvfb on $DISPLAY (pid $xvfb_pid)"

# --- helpers on the screen -------------------------------------------------

# The decoded frame N (PPM) and its JPEG bytes and stamp, from kesto-tag and
# djpeg, cached under $root/frames.
decode() {
  local n=$1
  if [ ! -s "$root/frames/$n.ppm" ]; then
    "$tag_bin" frame "$recording" "$n" --out "$root/frames/$n.jpg" >"$root/frames/$n.json" ||
      fail "kesto-tag frame $n failed: $(cat "$root/frames/$n.json")"
    djpeg -dct float -ppm -outfile "$root/frames/$n.ppm" "$root/frames/$n.jpg" ||
      fail "djpeg cannot decode frame $n"
  fi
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

# screenshot NAME: the whole main window into $out/NN-NAME.png, its picture
# area into $shot_crop.
screenshot() {
  if [ "$1" != "$shot_name" ]; then  # a poll keeps overwriting its one file
    shot_no=$((shot_no + 1))
    shot_name=$1
  fi
  shot=$(printf '%s/%02d-%s.png' "$out" "$shot_no" "$1")
  shot_crop="$root/crop.ppm"
  pointer_to 5 5  # keep the pointer off the window
  import -window "$main" "$shot"
  convert "$shot" -crop "${picture_w}x${picture_h}+${picture_x}+$((menu_h + picture_y))" +repage "$shot_crop"
}

# shows_frame N: the picture area now shows frame N (within the tolerance).
shows_frame() {
  decode "$1"
  last_diff=$(max_difference "$shot_crop" "$root/frames/$1.ppm")
  [ "$last_diff" -le "$tolerance" ] || return 1
  [ "$last_diff" -gt "$max_diff_seen" ] && max_diff_seen=$last_diff
  return 0
}

# Where, within a few pixels of the expected place, frame N shows in the last
# screenshot; for the failure message only.
locate_frame() {
  local n=$1 dx dy d
  for dy in $(seq -6 6); do
    for dx in $(seq -6 6); do
      convert "$shot" -crop "${picture_w}x${picture_h}+$((picture_x + dx))+$((menu_h + picture_y + dy))" \
        +repage "$root/probe.ppm" 2>/dev/null || continue
      d=$(max_difference "$root/probe.ppm" "$root/frames/$n.ppm")
      if [ "$d" -le "$tolerance" ]; then
        echo "frame $n is drawn ${dx},${dy} pixels away from the expected place"
        return
      fi
    done
  done
  echo "frame $n is nowhere within 6 pixels of the expected place"
}

# expect_frame N WHAT [SECONDS]: waits until the picture area shows frame N.
expect_frame() {
  local n=$1 what=$2 seconds=${3:-5}
  decode "$n"
  poll_frame() { screenshot "$what" && shows_frame "$n"; }
  if ! poll "$seconds" poll_frame; then
    fail "$what: the picture area does not show frame $n after ${seconds}s (max channel difference $last_diff; $(locate_frame "$n")); see $shot"
  fi
  say "picture area shows frame $n (max channel difference $last_diff)"
}

# pointer_to X Y on the screen. xdotool's --sync waits for the pointer to leave
# where it was, so a move to the same place would wait in vain.
pointer_to() {
  local X Y
  eval "$(xdotool getmouselocation --shell | grep -E '^[XY]=[0-9]+$')"
  [ "$X" = "$1" ] && [ "$Y" = "$2" ] && return 0
  xdotool mousemove --sync "$1" "$2"
}

click_window() {  # x y in the main window
  pointer_to $((main_x + $1)) $((main_y + $2))
  xdotool click 1
}
click_client() { click_window "$1" $(($2 + menu_h)); }  # x y below the menu bar

# Visible windows of the player other than those listed.
other_windows() {
  local w skip
  for w in $(xdotool search --onlyvisible --pid "$player_pid" 2>/dev/null); do
    for skip in "$@"; do [ "$w" = "$skip" ] && continue 2; done
    echo "$w"
  done
}

focus() {
  timeout 5 xdotool windowfocus --sync "$1" || fail "window $1 ($(xdotool getwindowname "$1")) does not take the focus"
}

# --- 2. The recording and the program ----------------------------------------
step "Writing the sample recording"
"$tag_bin" make-sample "$root/rec" >"$out/make-sample.json"
recording="$root/rec/record_0.tag"
[ -f "$recording" ] || fail "make-sample wrote no $recording"
say "recording in $root/rec"

step "Starting kesto-player in $root/work"
(
  cd "$root/work"
  # Only our display, our private folders and Qt's own widgets and scale.
  unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI XDG_CURRENT_DESKTOP \
    DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
  export QT_QPA_PLATFORM=xcb TMPDIR="$root/tmp" HOME="$root/home" XDG_CONFIG_HOME="$root/config" \
    XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
  exec "$player_bin"
) >"$out/player.log" 2>&1 &
player_pid=$!

find_main() {
  if ! alive "$player_pid"; then
    local status=0
    wait "$player_pid" || status=$?
    player_pid=""
    fail "kesto-player ended at start with status $status; see $out/player.log"
  fi
  main=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n 1)
  [ -n "$main" ]
}
poll 20 find_main || fail "no window named $title appeared; see $out/player.log"
eval "$(xdotool getwindowgeometry --shell "$main")"
main_x=$X main_y=$Y
say "main window $main at $X,$Y, ${WIDTH}x$HEIGHT"
[ "$WIDTH" -eq "$client_width" ] || fail "main window is $WIDTH pixels wide, not $client_width"
menu_h=$((HEIGHT - client_height))
if [ "$menu_h" -le 8 ] || [ "$menu_h" -ge 60 ]; then
  fail "main window is $HEIGHT pixels high: no room for a menu bar above a $client_height-pixel client area"
fi
say "menu bar $menu_h pixels high"

[ -d "$root/work/capture" ] || fail "the snapshot folder $root/work/capture was not created at start"
say "snapshot folder created at start"

convert -size "${picture_w}x${picture_h}" xc:white "$root/white.ppm"
white_area() { screenshot start && [ "$(max_difference "$shot_crop" "$root/white.ppm")" -eq 0 ]; }
poll 5 white_area || fail "the picture area is not plain white before a recording is opened; see $shot"
say "picture area is white before any recording is opened"

# --- 3. File > Open through the dialog ---------------------------------------
step "Opening $recording through the File menu"
click_window 12 $((menu_h / 2))  # the first menu title, at the left of the menu bar
find_popup() {
  popup=$(other_windows "$main" | head -n 1)
  [ -n "$popup" ]
}
poll 5 find_popup || fail "clicking the first menu opened no menu"
eval "$(xdotool getwindowgeometry --shell "$popup")"
say "menu open at $X,$Y, ${WIDTH}x$HEIGHT"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/menu.png"
# Two items share the menu's height; the first sits in its upper half.
pointer_to $((X + WIDTH / 3)) $((Y + HEIGHT / 4))
xdotool click 1

find_dialog() {
  dialog=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1)
  [ -n "$dialog" ]
}
poll 10 find_dialog || fail "the first item of the first menu opened no window named Open"
say "file dialog $dialog"
focus "$dialog"
xdotool type --delay 20 "$recording"
import -window "$dialog" "$out/dialog.png"
xdotool key Return
dialog_gone() { ! xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1; }
poll 10 dialog_gone || fail "the file dialog is still open after Enter; see $out/dialog.png"

# --- 4. The first frame --------------------------------------------------------
step "Checking frame 0"
expect_frame 0 opened 10

# --- 5. Stepping and playback --------------------------------------------------
step "Stepping: +1, +1, -1"
click_client "$step_fwd_x" "$step_fwd_y"
expect_frame 1 plus-1
click_client "$step_fwd_x" "$step_fwd_y"
expect_frame 2 plus-2
click_client "$step_back_x" "$step_back_y"
expect_frame 1 minus-1

step "Playing for 1.5 s, then pausing"
click_client "$play_x" "$play_y"
sleep 1.5
click_client "$play_x" "$play_y"
sleep 0.5
screenshot paused
shown=""
for k in $(seq 2 400); do
  if shows_frame "$k"; then
    shown=$k
    break
  fi
done
if [ -z "$shown" ]; then
  shows_frame 1 && fail "playback showed no frame after frame 1; see $shot"
  fail "after playback the picture area shows none of the frames 1 to 400; see $shot"
fi
say "playback stopped on frame $shown (max channel difference $last_diff)"
sleep 1
screenshot still-paused
shows_frame "$shown" ||
  fail "one second after the pause the picture no longer shows frame $shown (difference $last_diff): playback did not stop; see $shot"
say "still frame $shown a second later: playback stopped"

# --- 6. Snapshot ---------------------------------------------------------------
step "Snapshot of frame $shown"
click_client $((picture_x + picture_w / 2)) $((picture_y + picture_h / 2))
find_box() {
  box=$(other_windows "$main" | head -n 1)
  [ -n "$box" ]
}
poll 5 find_box || fail "a click on the picture showed no message box"
box_name=$(xdotool getwindowname "$box")
import -window "$box" "$out/snapshot-box.png"
say "message box $box titled \"$box_name\""
[ "$box_name" = "$title" ] || fail "the snapshot message box is titled \"$box_name\", not \"$title\""
focus "$box"
xdotool key Return
box_gone() { [ -z "$(other_windows "$main")" ]; }
poll 5 box_gone || fail "the message box stays open after Enter; see $out/snapshot-box.png"

base_name=$(sed -n 's/.*"base_name":"\([^"]*\)".*/\1/p' "$root/frames/$shown.json")
[ -n "$base_name" ] || fail "kesto-tag gave no base name for frame $shown: $(cat "$root/frames/$shown.json")"
snapshot="$root/work/capture/${base_name}1.jpg"
[ -f "$snapshot" ] || fail "no snapshot $snapshot; the folder holds: $(ls -A "$root/work/capture")"
cmp "$snapshot" "$root/frames/$shown.jpg" || fail "$snapshot is not the JPEG of frame $shown byte for byte"
[ "$(ls -A "$root/work/capture")" = "${base_name}1.jpg" ] ||
  fail "the snapshot folder holds more than the snapshot: $(ls -A "$root/work/capture")"
say "capture/${base_name}1.jpg is frame $shown's JPEG byte for byte"
expect_frame "$shown" after-snapshot

# --- 7. Closing the window during playback -------------------------------------
step "Closing the main window during playback"
click_client "$play_x" "$play_y"
playing() { screenshot playing && ! shows_frame "$shown"; }
poll 5 playing || fail "pressing play again did not change the picture; see $shot"
say "playback running"
"$close_bin" "$main"
exited() { ! alive "$player_pid"; }
poll 5 exited || fail "kesto-player still runs 5 s after its main window was asked to close"
status=0
wait "$player_pid" || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "kesto-player ended with status $status; see $out/player.log"
say "kesto-player ended by itself with status 0"
leftovers=$(ls -A "$root/tmp")
[ -z "$leftovers" ] || fail "kesto-player left its temporary files behind: $leftovers"
say "its temporary folder was removed"

elapsed_ms=$((($(date +%s%N) - started) / 1000000))
elapsed=$((elapsed_ms / 1000)).$(printf "%03d" $((elapsed_ms % 1000)))
step "PASS in ${elapsed}s; largest channel difference from the decoded frames: $max_diff_seen"
