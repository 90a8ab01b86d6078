#!/usr/bin/env bash
# Drives the real kesto-player under a private Xvfb the way a person would
# (menus, file dialog, buttons, a click on the picture, the zoom and clock-sync
# windows, closing the window) and checks what the windows show against an
# independent decode of the recording: the frame's JPEG bytes from kesto-tag,
# decoded by djpeg with the player's floating-point IDCT and, for the zoom,
# enlarged by ImageMagick. Nothing is read back from the program's own output.
#
# Where mounts are permitted (root, or CAP_SYS_ADMIN) the player runs in a
# private mount namespace whose /media holds only a folder of ours, so the
# clock-sync window finds a "card" without any real one being touched.
#
# Usage: player_e2e.sh KESTO_PLAYER KESTO_TAG CLOSE_WINDOW OUTPUT_DIR
# OUTPUT_DIR receives the screenshots and logs; it is kept when the test fails.
set -Eeuo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

if [ $# -ne 4 ]; then
  echo "usage: $0 KESTO_PLAYER KESTO_TAG CLOSE_WINDOW OUTPUT_DIR" >&2
  exit 2
fi
player_bin=$1
tag_bin=$2
close_bin=$3
out=$4

# Where the main window's controls lie in its client area (below the menu).
# The timeline lies under the client, across the window, the status line under it.
readonly client_width=571 client_height=343 timeline_height=72 status_height=20
readonly picture_x=12 picture_y=14          # Image1 at 2,4 inside Panel1 at 10,10
readonly picture_w=352 picture_h=288
readonly step_back_x=400 step_back_y=58     # centre of "-1" (376,42 49x33)
readonly play_x=468 play_y=58               # centre of the play button (440,35 57x46)
readonly step_fwd_x=532 step_fwd_y=58       # centre of "+1" (512,42 41x33)
readonly jump_x=512 jump_y=150              # centre of the jump box (96,16 81x28 in Panel3 at 376,120)
readonly exception_title='Kesto-Player'     # the box of errors no command caught
readonly title='Kesto播放器'
# A rounding difference between two IDCT builds is tolerated, nothing more.
readonly tolerance=1
# The zoom window's client area, and the same allowance for its enlargement:
# the player's and ImageMagick's -scale are both exact area averages, so only the
# rounding of the decode (or of the average) may differ.
readonly zoom_width=640 zoom_height=480
readonly zoom_tolerance=1
readonly zoom_strip=24  # the "跟随播放" check box under the zoom window's picture
readonly clock_title='Tavik Player'
readonly express_x=68 express_y=112         # centre of Button1 (16,96 105x33)
readonly card_mount=/media/KESTOCARD
readonly off_x=1275 off_y=1019              # a screen corner no window covers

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

for tool in Xvfb xdotool import convert compare djpeg cmp timeout od stat ffprobe; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
done
for bin in "$player_bin" "$tag_bin" "$close_bin"; do
  [ -x "$bin" ] || fail "$bin is not an executable"
done

rm -rf "$out"
mkdir -p "$out"
root=$(mktemp -d "${TMPDIR:-/tmp}/kesto-e2e.XXXXXX")
mkdir -p "$root/frames" "$root/work" "$root/home/Videos" "$root/config" "$root/cache"
mkdir -m 700 "$root/tmp" "$root/runtime"

# --- 1. A private X server -------------------------------------------------
step "Starting Xvfb"
# Any number that is free: Xvfb refuses a display that another server holds,
# and reports on -displayfd once it accepts connections. -noreset: by default
# the server resets when its last client leaves, and a player started during
# that reset finds no display and aborts.
display=""
for n in $(seq 90 139); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  : >"$root/displayfd"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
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

# shot_path NAME: sets $shot to $out/NN-NAME.png, numbered in the order taken.
shot_path() {
  if [ "$1" != "$shot_name" ]; then  # a poll keeps overwriting its one file
    shot_no=$((shot_no + 1))
    shot_name=$1
  fi
  shot=$(printf '%s/%02d-%s.png' "$out" "$shot_no" "$1")
}

# screenshot NAME: the whole main window into $out/NN-NAME.png, its picture
# area into $shot_crop.
screenshot() {
  shot_path "$1"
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

find_popup() {
  popup=$(other_windows "$main" | head -n 1)
  [ -n "$popup" ]
}

# The horizontal centres of the menu titles in the main window, left to
# right: the menu bar's columns that hold dark (text) pixels, where fewer than
# six blank columns part the characters of one title.
menu_title_centres() {
  pointer_to "$off_x" "$off_y"
  import -window "$main" "$out/menubar.png"
  convert "$out/menubar.png" -crop "${client_width}x$((menu_h - 2))+0+0" +repage -colorspace gray \
    -threshold 50% -scale "${client_width}x1!" -depth 8 txt:- |
    awk -F'[,:() ]+' '
      NR == 1 || $3 == 255 { next }
      start != "" && $1 - end > 6 { print int((start + end) / 2); start = "" }
      start == "" { start = $1 }
      { end = $1 }
      END { if (start != "") print int((start + end) / 2) }'
}

# choose_menu_item T I N NAME: clicks the T-th menu title, then the I-th of
# the N items of the menu that opens; the open menu goes to $out/menu-NAME.png.
choose_menu_item() {
  local t=$1 i=$2 n=$3 name=$4 centres x
  centres=$(menu_title_centres)
  x=$(sed -n "${t}p" <<<"$centres")
  [ -n "$x" ] || fail "the menu bar shows $(grep -c . <<<"$centres") titles, not $t; see $out/menubar.png"
  click_window "$x" $((menu_h / 2))
  poll 5 find_popup || fail "clicking menu title $t (at x $x) opened no menu"
  eval "$(xdotool getwindowgeometry --shell "$popup")"
  import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/menu-$name.png"
  # The items share the menu's height evenly.
  pointer_to $((X + WIDTH / 3)) $((Y + (2 * i - 1) * HEIGHT / (2 * n)))
  xdotool click 1
}

# Writable mounts in the player's namespace, other than the card, that the
# clock-sync window would take for a card and could choose before it: below
# /run/media/ or /mnt/ (what lies below /media/ is hidden under our tmpfs).
rival_cards() {
  awk -v card="$card_mount" '
    { split($0, halves, " - "); split(halves[2], tail, " ") }
    $5 == card || tail[1] == "tmpfs" || $5 !~ /^\/(run\/media|mnt)\// { next }
    ("," $6 ",") ~ /,rw,/ { print $5 }' "/proc/$player_pid/mountinfo"
}

# --- 2. The recording and the program ----------------------------------------
step "Writing the sample recording"
"$tag_bin" make-sample "$root/rec" >"$out/make-sample.json"
recording="$root/rec/record_0.tag"
[ -f "$recording" ] || fail "make-sample wrote no $recording"
say "recording in $root/rec"

step "Preparing a private /media holding a card folder"
# The clock-sync window lists real file systems only: the folder must not lie
# on a memory or overlay file system.
card=""
skip_clock=""
for base in "$root" "$out"; do
  case $(stat -f -c %T "$base") in
    tmpfs | ramfs | overlayfs | squashfs) ;;
    *)
      card="$base/card"
      break
      ;;
  esac
done
# Run inside the new namespace with the folder as $1: a tmpfs over /media
# hides whatever the host has there (the window leaves tmpfs out), and the
# folder is bound to the card's mount point.
readonly make_card="mount -t tmpfs -o size=64k,mode=755 kesto-media /media && mkdir $card_mount &&
  mount --bind \"\$1\" $card_mount"
if [ -z "$card" ]; then
  skip_clock="the temporary and output folders lie on $(stat -f -c %T "$root") and $(stat -f -c %T "$out"), which the clock-sync window does not list"
elif ! command -v unshare >/dev/null; then
  skip_clock="unshare is not installed"
elif [ ! -d /media ]; then
  skip_clock="there is no /media to mount a private one over"
else
  mkdir "$card"
  if ! unshare -m --propagation private -- sh -c "$make_card" sh "$card" 2>"$root/unshare.err"; then
    skip_clock="no private mount namespace here (uid $(id -u)): $(head -n 1 "$root/unshare.err")"
  fi
fi
if [ -n "$skip_clock" ]; then
  card=""
  say "no card: $skip_clock"
else
  say "the player will see $card as $card_mount"
fi

step "Starting kesto-player in $root/work"
# For the player about to start in this subshell: only our display, our
# private folders and Qt's own widgets and scale.
player_environment() {
  cd "$root/work"
  unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS \
    QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI XDG_CURRENT_DESKTOP \
    DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
  export QT_QPA_PLATFORM=xcb TMPDIR="$root/tmp" HOME="$root/home" XDG_CONFIG_HOME="$root/config" \
    XDG_CACHE_HOME="$root/cache" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime"
  # Qt's own dialogs speak the system's language: English here, unless the
  # caller sets the language after this.
  unset LC_ALL LC_MESSAGES LANGUAGE
  export LANG=C.UTF-8
}
open_title=Open  # the file dialog's caption, Qt's own text
(
  player_environment
  if [ -n "$card" ]; then
    # The same process all along: unshare and sh replace themselves.
    exec unshare -m --propagation private -- sh -c "$make_card"' && shift && exec "$@"' sh "$card" "$player_bin"
  fi
  exec "$player_bin"
) >"$out/player.log" 2>&1 &
player_pid=$! player_log=$out/player.log

find_main() {
  if ! alive "$player_pid"; then
    local status=0
    wait "$player_pid" || status=$?
    player_pid=""
    tail -n 8 "$player_log" | sed 's/^/  | /' >&2
    fail "kesto-player ended at start with status $status; see $player_log"
  fi
  # The caption names the recording's folder once one is open.
  main=$(xdotool search --onlyvisible --name "^${title}( - .*)?\$" 2>/dev/null | head -n 1)
  [ -n "$main" ]
}
poll 20 find_main || fail "no window named $title appeared; see $player_log"
eval "$(xdotool getwindowgeometry --shell "$main")"
main_x=$X main_y=$Y
say "main window $main at $X,$Y, ${WIDTH}x$HEIGHT"
[ "$WIDTH" -eq "$client_width" ] || fail "main window is $WIDTH pixels wide, not $client_width"
menu_h=$((HEIGHT - client_height - timeline_height - status_height))
if [ "$menu_h" -le 8 ] || [ "$menu_h" -ge 60 ]; then
  fail "main window is $HEIGHT pixels high: no room for a menu bar above a $client_height-pixel client area and the timeline"
fi
say "menu bar $menu_h pixels high"

[ ! -e "$root/work/capture" ] || fail "the snapshot folder $root/work/capture was made at start, before any snapshot"
say "no snapshot folder made at start"

# Before a recording is opened the picture area is white but for the hint in
# its middle: what differs from white is one short band, centred.
hint_centred() {
  screenshot start
  marked=$(convert "$shot_crop" -fuzz 2% -trim -format '%w %h %X %Y' info: 2>/dev/null) || return 1
  local w h x y
  read -r w h x y <<<"${marked//+/}"
  [ "$w" -lt "$picture_w" ] && [ "$h" -ge 8 ] && [ "$h" -le 40 ] &&
    [ $((2 * x + w - picture_w)) -ge -6 ] && [ $((2 * x + w - picture_w)) -le 6 ] &&
    [ $((2 * y + h - picture_h)) -ge -6 ] && [ $((2 * y + h - picture_h)) -le 6 ]
}
poll 5 hint_centred ||
  fail "the picture area does not show a centred hint on white before a recording is opened (marked: ${marked:-nothing}); see $shot"
say "picture area is white with a centred hint (${marked}) before any recording is opened"
name=$(xdotool getwindowname "$main")
[ "$name" = "$title" ] || fail "with nothing open the main window is titled \"$name\", not \"$title\""

# --- 3. File > Open through the dialog ---------------------------------------
step "Opening $recording through the File menu"
click_window 12 $((menu_h / 2))  # the first menu title, at the left of the menu bar
poll 5 find_popup || fail "clicking the first menu opened no menu"
eval "$(xdotool getwindowgeometry --shell "$popup")"
say "menu open at $X,$Y, ${WIDTH}x$HEIGHT"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/menu.png"
# Ten items share the menu's height; the first sits in its top tenth.
pointer_to $((X + WIDTH / 3)) $((Y + HEIGHT / 20))
xdotool click 1

find_dialog() {
  dialog=$(xdotool search --onlyvisible --name "^${open_title}\$" 2>/dev/null | head -n 1)
  [ -n "$dialog" ]
}
poll 10 find_dialog || fail "the first item of the first menu opened no window named $open_title"
say "file dialog $dialog"
focus "$dialog"
xdotool type --delay 20 "$recording"
import -window "$dialog" "$out/dialog.png"
xdotool key Return
dialog_gone() { ! xdotool search --onlyvisible --name "^${open_title}\$" >/dev/null 2>&1; }
poll 10 dialog_gone || fail "the file dialog is still open after Enter; see $out/dialog.png"

# --- 4. The first frame --------------------------------------------------------
step "Checking frame 0"
expect_frame 0 opened 10  # the hint is gone: the area shows the frame alone
name=$(xdotool getwindowname "$main")
[ "$name" = "$title - $root/rec" ] || fail "with $recording open the main window is titled \"$name\", not \"$title - $root/rec\""
say "the caption names the recording's folder: $name"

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

# --- 7. Zoom -------------------------------------------------------------------
step "Zooming in on frame $shown from the second menu"
choose_menu_item 2 2 11 zoom
find_zoom() {
  zoom=$(xdotool search --onlyvisible --name '^Zoom In$' 2>/dev/null | head -n 1)
  [ -n "$zoom" ]
}
poll 5 find_zoom || fail "the second item of the second menu opened no window named Zoom In; see $out/menu-zoom.png"
eval "$(xdotool getwindowgeometry --shell "$zoom")"
say "zoom window $zoom at $X,$Y, ${WIDTH}x$HEIGHT"
if [ "$WIDTH" -ne "$zoom_width" ] || [ "$HEIGHT" -ne $((zoom_height + zoom_strip)) ]; then
  fail "the zoom window's client area is ${WIDTH}x$HEIGHT, not ${zoom_width}x$((zoom_height + zoom_strip))"
fi
decode "$shown"
convert "$root/frames/$shown.ppm" -scale "${zoom_width}x${zoom_height}!" "$root/zoomed.ppm"
zoom_shows_frame() {
  shot_path zoom
  pointer_to "$off_x" "$off_y"
  import -window "$zoom" "$shot"
  convert "$shot" -crop "${zoom_width}x${zoom_height}+0+0" +repage "$root/zoom-crop.ppm"
  last_diff=$(max_difference "$root/zoom-crop.ppm" "$root/zoomed.ppm")
  [ "$last_diff" -le "$zoom_tolerance" ]
}
poll 5 zoom_shows_frame ||
  fail "the zoom window does not show frame $shown enlarged (max channel difference $last_diff from ImageMagick's -scale); see $shot"
say "zoom window shows frame $shown enlarged (max channel difference $last_diff)"

"$close_bin" "$zoom"
zoom_gone() { ! xdotool search --onlyvisible --name '^Zoom In$' >/dev/null 2>&1; }
poll 5 zoom_gone || fail "the zoom window stays open after a close request"
alive "$player_pid" || fail "kesto-player ended when its zoom window was closed; see $out/player.log"
xdotool search --onlyvisible --name "^${title} - " 2>/dev/null | grep -qx "$main" ||
  fail "the main window went away with the zoom window"
# The zoom window lay over part of the picture area, which only a main window
# that still runs paints again.
expect_frame "$shown" after-zoom
say "zoom window closed; the main window runs on"

# --- 8. Clock sync to the card -------------------------------------------------
# The record's bytes for a clock reading "YYYY MM DD HH MM".
clock_record() {
  local year month day hour minute
  read -r year month day hour minute <<<"$1"
  printf '54 3a %02x %02x %02x %02x %02x 3a 54 3b 00' $((10#$year - 2000)) $((10#$month)) $((10#$day)) \
    $((10#$hour)) $((10#$minute))
}

sync_clock() {
  choose_menu_item 2 1 11 clock-sync
  find_clock() {
    clock=$(xdotool search --onlyvisible --name "^${clock_title}\$" 2>/dev/null | head -n 1)
    [ -n "$clock" ]
  }
  poll 5 find_clock ||
    fail "the first item of the second menu opened no window named $clock_title; see $out/menu-clock-sync.png"
  eval "$(xdotool getwindowgeometry --shell "$clock")"
  local clock_x=$X clock_y=$Y
  say "clock-sync window $clock at $X,$Y, ${WIDTH}x$HEIGHT"
  shot_path clock-sync
  pointer_to "$off_x" "$off_y"
  import -window "$clock" "$shot"
  say "its drive list should show $card_mount: see $shot"
  [ -z "$(ls -A "$card")" ] || fail "the card folder is not empty before the sync: $(ls -A "$card")"

  local before after
  before=$(date '+%Y %m %d %H %M')
  pointer_to $((clock_x + express_x)) $((clock_y + express_y))
  xdotool click 1
  find_clock_box() {
    box=$(other_windows "$main" "$clock" | head -n 1)
    [ -n "$box" ]
  }
  poll 5 find_clock_box || fail "clicking Express time showed no message box"
  after=$(date '+%Y %m %d %H %M')
  box_name=$(xdotool getwindowname "$box")
  import -window "$box" "$out/clock-sync-box.png"
  say "message box $box titled \"$box_name\""
  [ "$box_name" = "$clock_title" ] || fail "the clock-sync message box is titled \"$box_name\", not \"$clock_title\""
  focus "$box"
  xdotool key Return
  clock_box_gone() { [ -z "$(other_windows "$main" "$clock")" ]; }
  poll 5 clock_box_gone || fail "the message box stays open after Enter; see $out/clock-sync-box.png"

  local file="$card/timesync.bin" bytes
  [ -f "$file" ] ||
    fail "no timesync.bin in the card folder (it holds: $(ls -A "$card")); see $out/clock-sync-box.png and $shot"
  [ "$(ls -A "$card")" = timesync.bin ] || fail "the card folder holds more than timesync.bin: $(ls -A "$card")"
  [ "$(stat -c %s "$file")" -eq 11 ] || fail "timesync.bin is $(stat -c %s "$file") bytes long, not 11"
  bytes=$(od -An -v -tx1 "$file" | xargs)
  if [ "$bytes" != "$(clock_record "$before")" ] && [ "$bytes" != "$(clock_record "$after")" ]; then
    fail "timesync.bin holds $bytes, not $(clock_record "$before") (the clock before the click, $before) or $(clock_record "$after") (after it, $after)"
  fi
  say "$card_mount/timesync.bin holds $bytes: the clock at the click"

  "$close_bin" "$clock"
  clock_gone() { ! xdotool search --onlyvisible --name "^${clock_title}\$" >/dev/null 2>&1; }
  poll 5 clock_gone || fail "the clock-sync window stays open after a close request"
  alive "$player_pid" || fail "kesto-player ended when its clock-sync window was closed; see $out/player.log"
  say "clock-sync window closed; kesto-player still runs"
}

step "Clock sync to $card_mount from the second menu"
if [ -z "$card" ]; then
  say "SKIP clock sync: $skip_clock"
else
  rivals=$(rival_cards | xargs)
  if [ -n "$rivals" ]; then
    # The window could choose one of them, which may be a real card.
    skip_clock="writable mounts that the clock-sync window may choose in place of the card: $rivals"
    say "SKIP clock sync: $skip_clock"
  else
    sync_clock
  fi
fi

# --- 8b. Leaving the jump box with a place unfilled ----------------------------
step "A click on +1 while the jump box holds an unfilled place"
focus "$main"
click_client "$jump_x" "$jump_y"
# Home, then Delete empties the first place: the box jumps to the number
# its filled places still make (frame 0).
xdotool key Home Delete
expect_frame 0 jump-box-edited
click_client "$step_fwd_x" "$step_fwd_y"
poll 5 find_box || fail "a click on +1 while the jump box held an unfilled place showed no message box"
box_name=$(xdotool getwindowname "$box")
import -window "$box" "$out/jump-box-refused.png"
[ "$box_name" = "$exception_title" ] ||
  fail "the invalid-input message box is titled \"$box_name\", not \"$exception_title\""
focus "$box"
xdotool key Return
poll 5 box_gone || fail "the invalid-input box stays open after Enter; see $out/jump-box-refused.png"
expect_frame 0 plus-1-refused
say "the click raised the invalid-input message and did not step"
focus "$main"
xdotool key Left  # the focus stayed in the box: its cursor moves, the frame stays
xdotool key Escape  # the edit is abandoned and the keys go back to the window
expect_frame 0 jump-box-abandoned
xdotool key Right
expect_frame 1 right-after-escape
say "after Escape in the jump box Right steps again"
click_client "$jump_x" "$jump_y"
xdotool key End BackSpace 4 Return  # "0000004", then Enter
expect_frame 4 jump-box-enter
xdotool key Left
expect_frame 3 left-after-enter
say "after Enter in the jump box Left steps again"

# --- 8c. A frame without JPEG data ----------------------------------------------
step "No snapshot of a frame whose slot holds no JPEG data"
# patched_copy NAME FRAME OFFSET BYTES: a copy of the recording in $root/NAME
# whose FRAME has BYTES (printf escapes) at OFFSET of its slot header.
patched_copy() {
  local copy="$root/$1" where file slot
  cp -r "$root/rec" "$copy"
  where=$("$tag_bin" frame "$copy/record_0.tag" "$2")
  file=$(sed -n 's/.*"file":\([0-9]*\).*/\1/p' <<<"$where")
  slot=$(sed -n 's/.*"slot":\([0-9]*\).*/\1/p' <<<"$where")
  [ -n "$file" ] && [ -n "$slot" ] || fail "kesto-tag does not say where frame $2 lies: $where"
  # shellcheck disable=SC2059
  printf "$4" | dd of="$copy/record_$file.tag" bs=1 seek=$((slot * 32768 + $3)) conv=notrunc status=none
}

# open_with_keys PATH: Ctrl+O, then PATH typed into the file dialog.
open_with_keys() {
  focus "$main"
  xdotool key ctrl+o
  poll 10 find_dialog || fail "Ctrl+O opened no window named $open_title"
  focus "$dialog"
  xdotool type --delay 20 "$1"
  xdotool key Return
  poll 10 dialog_gone || fail "the file dialog is still open after Enter"
}

# The slot's JPEG length (bytes 8 to 11 of its header) becomes 0.
patched_copy empty-rec 1 8 '\0\0\0\0'
open_with_keys "$root/empty-rec/record_0.tag"
expect_frame 0 empty-opened 10
click_client "$step_fwd_x" "$step_fwd_y"
sleep 0.5
captured_before=$(ls -A "$root/work/capture" | wc -l)
click_client $((picture_x + picture_w / 2)) $((picture_y + picture_h / 2))
poll 5 find_box || fail "a click on the picture of the empty frame showed no message box"
box_name=$(xdotool getwindowname "$box")
import -window "$box" "$out/empty-snapshot-box.png"
[ "$box_name" = "$title" ] || fail "the snapshot message box is titled \"$box_name\", not \"$title\""
focus "$box"
xdotool key Return
poll 5 box_gone || fail "the message box stays open after Enter; see $out/empty-snapshot-box.png"
captured_after=$(ls -A "$root/work/capture" | wc -l)
[ "$captured_after" -eq "$captured_before" ] ||
  fail "a snapshot of a frame without JPEG data wrote a file: $(ls -A "$root/work/capture")"
say "no file written for the empty frame; the box said so (see $out/empty-snapshot-box.png)"
# Its picture area still shows the frame before it.
shown=0

# --- 9. Closing the window during playback -------------------------------------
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

# --- 10. A fresh window: keys, a time, the recording check; ended from outside ----
step "Starting the player again on the recording, in Chinese"
(
  player_environment
  # Chinese as the language of messages. LANGUAGE names it without the
  # zh_CN.UTF-8 locale of the C library, which a build machine may lack (and
  # without which X would get the window names in the wrong encoding).
  export LANGUAGE=zh_CN
  exec "$player_bin" "$recording"
) >"$out/player-term.log" 2>&1 &
player_pid=$! player_log=$out/player-term.log
poll 20 find_main || fail "the player started again showed no window; see $out/player-term.log"
eval "$(xdotool getwindowgeometry --shell "$main")"
main_x=$X main_y=$Y
expect_frame 0 reopened 10
name=$(xdotool getwindowname "$main")
[ "$name" = "$title - $root/rec" ] || fail "opened from the command line the main window is titled \"$name\", not \"$title - $root/rec\""
# Qt's own file dialog is captioned in the system's language now.
open_title=打开
focus "$main"
xdotool key ctrl+o
poll 10 find_dialog || fail "in Chinese Ctrl+O opened no window named $open_title (Qt's translation)"
import -window "$dialog" "$out/dialog-chinese.png"
focus "$dialog"
xdotool key Escape
poll 10 dialog_gone || fail "the file dialog stays open after Escape; see $out/dialog-chinese.png"
say "Qt's file dialog is captioned $open_title; see $out/dialog-chinese.png"

# stamp_of N: frame N's stamp as "YYYY-MM-DD HH:MM:SS".
stamp_of() {
  decode "$1"
  local date time
  date=$(sed -n 's/.*"date":"\([^"]*\)".*/\1/p' "$root/frames/$1.json" | tr / -)
  time=$(sed -n 's/.*"time":"\([^"]*\)".*/\1/p' "$root/frames/$1.json")
  echo "$date $time"
}
# found_at TIME: the frame kesto-tag find gives for TIME.
found_at() { "$tag_bin" find "$recording" "$1" --json | sed -n 's/.*"frame":\([0-9]*\).*/\1/p'; }
# seconds_after STAMP S: the stamp S seconds later (stamps carry no zone).
seconds_after() { TZ=UTC date -d "$1 UTC $2 seconds" '+%Y-%m-%d %H:%M:%S'; }
press() {  # KEY FRAME: the key, then the picture shows the frame
  xdotool key "$1"
  expect_frame "$2" "key-$1"
}

step "Keys in a fresh window, whatever control has the focus"
focus "$main"
total=$("$tag_bin" info "$recording" | sed -n 's/.*"total_frames":\([0-9]*\).*/\1/p')
press Right 1
press period 2
press Left 1
press comma 0
press End $((total - 1))
press Home 0
minute_on=$(found_at "$(seconds_after "$(stamp_of 0)" 60)")
[ -n "$minute_on" ] || fail "kesto-tag finds no frame a minute after frame 0"
press Next "$minute_on"
minute_back=$(found_at "$(seconds_after "$(stamp_of "$minute_on")" -60)")
press Prior "$minute_back"
press Home 0
xdotool key space
sleep 1
xdotool key space
sleep 0.5
screenshot key-space
shows_frame 0 && fail "Space did not play: the picture still shows frame 0; see $shot"
say "Space played and stopped"
press Home 0
xdotool key z
poll 5 find_zoom || fail "Z opened no zoom window"
focus "$zoom"
xdotool key Escape
poll 5 zoom_gone || fail "Escape did not close the zoom window"
focus "$main"
xdotool key s
poll 5 find_box || fail "S showed no snapshot message box"
focus "$box"
xdotool key Return
poll 5 box_gone || fail "the snapshot box stays open after Enter"
say "Z, Escape and S work"

step "Going to a date and time typed in the go-to dialog"
focus "$main"
target=$(stamp_of 5)
xdotool key ctrl+g
find_goto() {
  goto=$(xdotool search --onlyvisible --name '^转到时间$' 2>/dev/null | head -n 1)
  [ -n "$goto" ]
}
poll 5 find_goto || fail "Ctrl+G opened no window named 转到时间"
focus "$goto"
# Typed with its marks, one key after the other, as people write it.
xdotool type --delay 30 "$target"
xdotool key Return
expect_frame "$(found_at "$target")" go-to-time
say "typed $target: the frame kesto-tag find gives for it"
target=$(stamp_of 9)
focus "$main"
xdotool key ctrl+g
poll 5 find_goto || fail "Ctrl+G opened no window named 转到时间"
focus "$goto"
xdotool type --delay 30 "$(tr -d -- '-: ' <<<"$target")"
xdotool key Return
expect_frame "$(found_at "$target")" go-to-time-digits
say "typed the digits of $target alone: the frame kesto-tag find gives for it"

step "Exporting a stretch marked with I and O as a video from the window"
# find_titled TITLE: a visible window of that title into $titled.
find_titled() {
  titled=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$titled" ]
}
# A message box of the player's own title over the main window.
find_main_box() {
  local w
  for w in $(other_windows "$main"); do
    [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && box=$w && return 0
  done
  return 1
}
clip_from=3 clip_to=12
focus "$main"
press Home 0
for _ in $(seq "$clip_from"); do xdotool key Right; done
expect_frame "$clip_from" mark-in
xdotool key i
for _ in $(seq $((clip_to - clip_from))); do xdotool key Right; done
expect_frame "$clip_to" mark-out
xdotool key o
xdotool key ctrl+e
poll 5 find_titled 导出视频 || fail "Ctrl+E opened no window named 导出视频"
import -window "$titled" "$out/export-dialog.png"
focus "$titled"
xdotool key Return
poll 10 find_titled 保存视频 ||
  fail "Enter in the export dialog opened no save dialog named 保存视频; see $out/export-dialog.png"
focus "$titled"
# The name offered is replaced; the extension of the form is added to it.
xdotool key ctrl+a
xdotool type --delay 20 marked-clip
import -window "$titled" "$out/export-save-dialog.png"
xdotool key Return
# The save dialog starts in the user's Videos folder, never the recording's.
video="$root/home/Videos/marked-clip.mkv"
poll 60 find_main_box || fail "no message box after the export; see $out/export-save-dialog.png"
import -window "$box" "$out/export-box.png"
[ -f "$video" ] || fail "no $video after the export (the folder holds: $(ls -A "$root/home/Videos")); see $out/export-box.png"
[ ! -e "$root/rec/marked-clip.mkv" ] || fail "the export wrote into the recording's folder"
good=0
for n in $(seq "$clip_from" "$clip_to"); do
  decode "$n"
  grep -q '"status":"ok"' "$root/frames/$n.json" && good=$((good + 1))
done
packets=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$video")
[ "$packets" = "$good" ] ||
  fail "$video holds $packets frames, not the $good good frames of $clip_from to $clip_to; see $out/export-box.png"
focus "$box"
xdotool key Return
poll 5 box_gone || fail "the export's message box stays open after Enter; see $out/export-box.png"
say "frames $clip_from to $clip_to marked with I and O: $video holds their $good good frames"

step "Checking a recording with a break from the window"
# Frame 50 is stamped a day early (the sample's frame 50 is on the 31st): a
# step back before it, a gap after it.
patched_copy broken-rec 50 15 '\036'
open_with_keys "$root/broken-rec/record_0.tag"
expect_frame 0 broken-opened 10
choose_menu_item 2 3 11 check
find_check() {
  check=$(xdotool search --onlyvisible --name '^检查录像$' 2>/dev/null | head -n 1)
  [ -n "$check" ]
}
poll 5 find_check || fail "the third item of the second menu opened no window named 检查录像; see $out/menu-check.png"
sleep 2  # the check of 2,042 frames takes a fraction of that
eval "$(xdotool getwindowgeometry --shell "$check")"
import -window "$check" "$out/check-window.png"
# The table's first row: the table lies at 10,172, below the line naming the
# recording; its header is about 25 pixels high.
pointer_to $((X + 60)) $((Y + 172 + 25 + 10))
xdotool click --repeat 2 --delay 80 1
expect_frame 50 check-row
say "double-clicking the check's first row shows frame 50; see $out/check-window.png"
"$close_bin" "$check"

step "Resizing the window, then zooming, panning and stepping frame 50"
# Larger: the picture area takes the room; at one recorded pixel per screen
# pixel (key 1) the frame stands centred at its own size.
focus "$main"
xdotool windowsize --sync "$main" 800 600 || fail "the main window cannot be resized"
sized() {
  eval "$(xdotool getwindowgeometry --shell "$main")"
  [ "$WIDTH" -eq 800 ] && [ "$HEIGHT" -eq 600 ]
}
poll 5 sized || fail "the main window is ${WIDTH}x$HEIGHT after a resize to 800x600"
area_w=$((picture_w + 800 - client_width))
area_h=$((picture_h + 600 - menu_h - timeline_height - status_height - client_height))
centre_x=$((area_w / 2)) centre_y=$((area_h / 2))
# crop_area NAME W H X Y: the screen's W x H at X,Y of the picture area into $root/NAME.ppm.
crop_area() {
  shot_path "$1"
  pointer_to "$off_x" "$off_y"
  import -window "$main" "$shot"
  convert "$shot" -crop "${2}x${3}+$((picture_x + $4))+$((menu_h + picture_y + $5))" +repage "$root/$1.ppm"
}
# area_shows NAME W H X Y FRAME GEOMETRY SCALE: the crop equals frame FRAME's
# GEOMETRY, enlarged SCALE times by repeating its pixels.
area_shows() {
  crop_area "$1" "$2" "$3" "$4" "$5"
  convert "$root/frames/$6.ppm" -crop "$7" +repage -scale "$8" "$root/$1-expected.ppm"
  last_diff=$(max_difference "$root/$1.ppm" "$root/$1-expected.ppm")
  [ "$last_diff" -le "$tolerance" ]
}
decode 50
decode 51
focus "$main"
xdotool key 1
one_to_one() { area_shows one-to-one 352 288 $((centre_x - 176)) $((centre_y - 144)) 50 352x288+0+0 100%; }
poll 5 one_to_one || fail "key 1 in a ${area_w}x$area_h picture area does not show frame 50 centred at its own size (max channel difference $last_diff); see $shot"
say "resized to 800x600: key 1 shows frame 50 at its own size, centred in the ${area_w}x$area_h picture area"
# Two steps in double the scale about the centre: squares of 2 x 2 pixels.
xdotool key plus plus
zoomed_in() { area_shows zoomed 200 200 $((centre_x - 100)) $((centre_y - 100)) 50 100x100+126+94 200%; }
poll 5 zoomed_in || fail "+ + does not show frame 50 at twice its size about the centre (max channel difference $last_diff); see $shot"
say "+ + shows frame 50's pixels as 2x2 squares about the centre"
# A drag pans: the picture follows the pointer, 40 and 20 screen pixels.
from_x=$((main_x + picture_x + centre_x)) from_y=$((main_y + menu_h + picture_y + centre_y))
pointer_to "$from_x" "$from_y"
snapshots_before=$(ls -A "$root/work/capture" 2>/dev/null | wc -l)
xdotool mousedown 1
for d in 10 20 30 40; do xdotool mousemove --sync $((from_x - d)) $((from_y - d / 2)); done
xdotool mouseup 1
panned() { area_shows panned 200 200 $((centre_x - 100)) $((centre_y - 100)) 50 100x100+146+104 200%; }
poll 5 panned || fail "a drag does not pan frame 50 with the pointer (max channel difference $last_diff); see $shot"
[ "$(ls -A "$root/work/capture" 2>/dev/null | wc -l)" -eq "$snapshots_before" ] || fail "a drag that pans took a snapshot"
say "a drag pans the zoomed picture with the pointer and takes no snapshot"
# The next frame keeps the zoom and the pan: the same spot of frame 51.
focus "$main"
xdotool key Right
stepped() { area_shows stepped 200 200 $((centre_x - 100)) $((centre_y - 100)) 51 100x100+146+104 200%; }
poll 5 stepped || fail "after a step the same spot of frame 51 is not shown (max channel difference $last_diff); see $shot"
say "stepping to frame 51 keeps the zoom and the pan"
xdotool key 0

step "SIGTERM ends the player as closing its window does"
[ -n "$(ls -A "$root/tmp")" ] || fail "the player shows a frame but holds no temporary folder"
kill -TERM "$player_pid"
poll 5 exited || fail "kesto-player still runs 5 s after SIGTERM"
status=0
wait "$player_pid" || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "kesto-player ended with status $status on SIGTERM; see $out/player-term.log"
leftovers=$(ls -A "$root/tmp")
[ -z "$leftovers" ] || fail "after SIGTERM kesto-player left its temporary files behind: $leftovers"
say "SIGTERM: status 0, temporary folder removed"

elapsed_ms=$((($(date +%s%N) - started) / 1000000))
elapsed=$((elapsed_ms / 1000)).$(printf "%03d" $((elapsed_ms % 1000)))
step "PASS in ${elapsed}s; largest channel difference from the decoded frames: $max_diff_seen${skip_clock:+ (clock sync skipped)}"
