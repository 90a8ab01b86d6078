#!/usr/bin/env bash
# Drives the Windows kesto-player.exe under Wine in a private Xvfb, as a
# person would: opens the recording given on its command line, checks the
# first frame against djpeg's decode of its JPEG bytes (taken out by the
# host's kesto-tag), steps with the arrow keys, keeps a snapshot with S,
# zooms with Z, shows every frame with A, adds a bookmark with B and goes to
# it with Ctrl+B and from the event list, writes the clock file to a drive
# that stands in for a card, and ends with Ctrl+Q. What it checks comes from
# the recording, never from the program.
#
# The card is a folder of ours given to Wine as drive e:, marked removable
# (Wine's "floppy"), for the run only.
#
# Usage: windows_player_e2e.sh KESTO_PLAYER_EXE HOST_KESTO_TAG OUTPUT_DIR
# WINEPREFIX names the Wine prefix to use (made ready beforehand). OUTPUT_DIR
# receives the screenshots and logs; it is kept when the test fails.
set -Eeuo pipefail
# shellcheck source=tests/e2e/e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

if [ $# -ne 3 ]; then
  echo "usage: $0 KESTO_PLAYER_EXE HOST_KESTO_TAG OUTPUT_DIR" >&2
  exit 2
fi
player_exe=$(realpath "$1")
tag_bin=$(realpath "$2")
out=$3
: "${WINEPREFIX:?WINEPREFIX must name a ready Wine prefix}"
export WINEPREFIX WINEDEBUG=-all

# The main window's client area and the picture in it, below the menu bar,
# as on Linux; the timeline under the client, the status line under it.
readonly client_width=571 client_height=343 timeline_height=72 status_height=20
readonly picture_x=12 picture_y=14 picture_w=352 picture_h=288
readonly jump_x=472 jump_y=136 jump_w=81 jump_h=28  # the jump box, in the client
readonly express_x=68 express_y=112  # centre of the clock window's button
readonly title='Kesto播放器' clock_title='Tavik Player'
readonly zoom_title='Zoom In' zoom_width=640 zoom_height=480 zoom_strip=24
readonly all_frames_mark='（显示全部帧）' note_title='书签备注' list_title='事件列表'
readonly tolerance=1  # a rounding difference between two IDCT builds
display_no=""  # the private X server, once it is up

root=""
xvfb_pid=""
late_fault=""
player_pid=""
drive_link="$WINEPREFIX/dosdevices/e:"
# Where the player keeps bookmarks (%APPDATA%\Kesto-Player): the notes file
# this run makes there goes with it.
notes_dir="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Kesto-Player"
notes_before=""

say() { printf '%s\n' "$*"; }
step() { printf '\n== %s\n' "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

cleanup() {
  local status=$?
  trap - ERR
  set +e
  if alive "$player_pid"; then
    kill -KILL "$player_pid" 2>/dev/null
    wait "$player_pid" 2>/dev/null
  fi
  DISPLAY=:$display_no wineserver -k 2>/dev/null
  alive "$xvfb_pid" && kill "$xvfb_pid" 2>/dev/null
  if [ -L "$drive_link" ]; then
    rm -f "$drive_link"
    wine reg delete 'HKLM\Software\Wine\Drives' /v e: /f >/dev/null 2>&1
  fi
  [ -n "$root" ] && rm -rf "$root"
  local notes
  for notes in "$notes_dir"/notes-*.json; do
    [ -e "$notes" ] || continue
    grep -qxF "$notes" <<<"$notes_before" || rm -f "$notes"
  done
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

for tool in Xvfb xdotool import convert compare djpeg cmp od wine wineserver; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -f "$player_exe" ] || fail "no $player_exe"
[ -x "$tag_bin" ] || fail "$tag_bin is not an executable"
[ ! -e "$drive_link" ] || fail "the Wine prefix has a drive e: already; it is left alone"

rm -rf "$out"
mkdir -p "$out"
root=$(mktemp -d "${TMPDIR:-/tmp}/kesto-wine-e2e.XXXXXX")
mkdir -p "$root/work" "$root/card"

step "The recording, its first frames decoded by djpeg"
"$tag_bin" make-sample "$root/rec" >"$out/make-sample.json"
recording="$root/rec/record_0.tag"
decode() {
  "$tag_bin" frame "$recording" "$1" --out "$root/$1.jpg" >"$root/$1.json"
  djpeg -dct float -ppm -outfile "$root/$1.ppm" "$root/$1.jpg"
}
for n in 0 1 2; do decode "$n"; done

step "A private X server, and drive e: for the card"
# The first free number from :140, above the Linux end-to-end run's, which may
# run at the same time: Xvfb refuses a display another server holds, and says
# on -displayfd when it accepts connections.
for n in $(seq 140 189); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  : >"$root/displayfd"
  Xvfb ":$n" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$root/displayfd" >"$out/xvfb.log" 2>&1 &
  xvfb_pid=$!
  xvfb_ready() { [ -s "$root/displayfd" ] || ! alive "$xvfb_pid"; }
  poll 10 xvfb_ready || true
  if alive "$xvfb_pid" && [ -s "$root/displayfd" ]; then
    display_no=$n
    break
  fi
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
done
[ -n "$display_no" ] || fail "no free display between :140 and :189 (see $out/xvfb.log)"
export DISPLAY=:$display_no
poll 10 xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb did not start; see $out/xvfb.log"
# Wine's server and its desktop process stay bound to the display they
# started on: one started without ours would hide every window from it.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
ln -s "$root/card" "$drive_link"
wine reg add 'HKLM\Software\Wine\Drives' /v e: /d floppy /f >/dev/null 2>&1
# The drives' kinds are read as Wine's server starts: it is let go once
# the registry is written, and the player starts a new one.
timeout 30 wineserver -w 2>/dev/null || wineserver -k 2>/dev/null || true

notes_before=$(ls -d "$notes_dir"/notes-*.json 2>/dev/null || true)

step "Starting kesto-player.exe on $recording"
# Wine takes a path of this system as one on drive z:.
(cd "$root/work" && exec wine "$player_exe" "$recording") >"$out/player.log" 2>&1 &
player_pid=$!

find_main() {
  alive "$player_pid" || fail "kesto-player.exe ended at start; see $out/player.log"
  main=$(xdotool search --name "^${title} - " 2>/dev/null | head -n 1)
  [ -n "$main" ]
}
poll 90 find_main || fail "no window named \"$title - FOLDER\" appeared; see $out/player.log"
eval "$(xdotool getwindowgeometry --shell "$main")"
main_x=$X main_y=$Y
say "main window at $X,$Y, ${WIDTH}x$HEIGHT"
[ "$WIDTH" -eq "$client_width" ] || fail "the main window is $WIDTH pixels wide, not $client_width"
menu_h=$((HEIGHT - client_height - timeline_height - status_height))
[ "$menu_h" -gt 8 ] && [ "$menu_h" -lt 60 ] || fail "the main window is $HEIGHT pixels high: no menu bar above the client"

# shows N NAME: the picture area shows frame N within the tolerance; the
# screen goes to $out/NAME.png. Wine may place the client a pixel off the
# window's X geometry: the first frame is looked for within 2 pixels of
# where it belongs, and every later one must be drawn exactly there too.
picture_left="" picture_top=""
shows() {
  local dx dy
  xdotool mousemove 1275 1019
  import -window root "$out/$2.png"
  if [ -n "$picture_left" ]; then
    convert "$out/$2.png" -crop "${picture_w}x${picture_h}+$picture_left+$picture_top" +repage "$root/crop.ppm"
    [ "$(max_difference "$root/crop.ppm" "$root/$1.ppm")" -le "$tolerance" ]
    return
  fi
  for dy in 0 1 -1 2 -2; do
    for dx in 0 1 -1 2 -2; do
      convert "$out/$2.png" -crop "${picture_w}x${picture_h}+$((main_x + picture_x + dx))+$((main_y + menu_h + picture_y + dy))" \
        +repage "$root/crop.ppm"
      if [ "$(max_difference "$root/crop.ppm" "$root/$1.ppm")" -le "$tolerance" ]; then
        picture_left=$((main_x + picture_x + dx)) picture_top=$((main_y + menu_h + picture_y + dy))
        say "the picture is drawn at $dx,$dy pixels from where the window's geometry puts it"
        return 0
      fi
    done
  done
  return 1
}
poll 20 shows 0 first || fail "the first frame is not drawn as djpeg draws it; see $out/first.png"
say "frame 0 drawn as djpeg draws it"

# The jump box's seven places, inside its frame: blue digits on white. A line
# edit whose font's lines are taller than the box draws nothing in it.
jump_left=$((picture_left - picture_x + jump_x + 4)) jump_top=$((picture_top - picture_y + jump_y + 4))
ink=$(convert "$out/first.png" -crop "$((jump_w - 8))x$((jump_h - 8))+$jump_left+$jump_top" +repage \
  -colorspace gray -threshold 60% -negate -format '%[fx:mean]' info:)
awk -v ink="$ink" 'BEGIN { exit !(ink > 0.03) }' || fail "the jump box shows no digits (ink $ink); see $out/first.png"
say "the jump box shows its digits (ink $ink)"
# The seven places hold "0000000", and a "0" is its own mirror image: so is
# the row of them, within a pixel, unless a place is cut (a line edit that
# scrolls its text cuts the first; each place drawn as its right half alone,
# "ↄↄↄ", mirrors into left halves). Counted: the digits' pixels that lie
# more than a pixel from any of their mirror image's. Told at the end, so
# that the rest still runs.
convert "$out/first.png" -crop "$((jump_w - 8))x$((jump_h - 8))+$jump_left+$jump_top" +repage \
  -colorspace gray -threshold 60% -negate -trim +repage "$root/digits.png"
convert "$root/digits.png" -flop -morphology Dilate Square:1 "$root/digits-mirrored.png"
inked=$(convert "$root/digits.png" -format '%[fx:round(mean*w*h)]' info:)
covered=$(convert "$root/digits.png" "$root/digits-mirrored.png" -compose Multiply -composite \
  -format '%[fx:round(mean*w*h)]' info:)
unlike=$((inked - covered))
if [ "$inked" -gt 0 ] && [ $((unlike * 10)) -lt "$inked" ]; then
  say "the jump box's digits are whole: $unlike of their $inked pixels lie off their mirror image"
else
  late_fault="the jump box's digits are not whole: $unlike of their $inked pixels lie off their mirror image; see $out/first.png"
  say "FAULT (told at the end): $late_fault"
fi

step "Keys step"
xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowactivate "$main" 2>/dev/null || true
xdotool key Right
poll 10 shows 1 right || fail "Right did not show frame 1; see $out/right.png"
xdotool key Right Left
poll 10 shows 1 back || fail "Right and Left did not come back to frame 1; see $out/back.png"
say "Right and Left step frame by frame"

step "A snapshot with S"
xdotool key s
find_box() {
  box=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | grep -vx "$main" | head -n 1)
  [ -n "$box" ]
}
poll 10 find_box || fail "S showed no message box"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
base_name=$(sed -n 's/.*"base_name":"\([^"]*\)".*/\1/p' "$root/1.json")
snapshot="$root/work/capture/${base_name}1.jpg"
poll 10 test -f "$snapshot" || fail "no snapshot $snapshot; the folder holds: $(ls -A "$root/work/capture" 2>&1)"
cmp "$snapshot" "$root/1.jpg" || fail "the snapshot is not frame 1's JPEG byte for byte"
say "capture\\${base_name}1.jpg is frame 1's JPEG byte for byte"

# area_shows SHOT X Y W H PICTURE: the area of the screenshot at X,Y (within
# 2 pixels: Wine may place a client a pixel off) shows PICTURE within the
# tolerance; found_x, found_y say where.
area_shows() {
  local dx dy
  for dy in 0 1 -1 2 -2; do
    for dx in 0 1 -1 2 -2; do
      convert "$1" -crop "$4x$5+$(($2 + dx))+$(($3 + dy))" +repage "$root/area.ppm"
      if [ "$(max_difference "$root/area.ppm" "$6")" -le "$tolerance" ]; then
        found_x=$(($2 + dx)) found_y=$(($3 + dy))
        return 0
      fi
    done
  done
  return 1
}
focus_main() { xdotool windowfocus --sync "$main" 2>/dev/null || xdotool windowactivate "$main" 2>/dev/null || true; }

step "Zoom: Z shows frame 1 at $zoom_width by $zoom_height"
focus_main
xdotool key z
find_zoom() {
  zoom=$(xdotool search --onlyvisible --name "^${zoom_title}\$" 2>/dev/null | head -n 1)
  [ -n "$zoom" ]
}
poll 10 find_zoom || fail "Z opened no window named $zoom_title"
eval "$(xdotool getwindowgeometry --shell "$zoom")"
if [ "$WIDTH" -ne "$zoom_width" ] || [ "$HEIGHT" -ne $((zoom_height + zoom_strip)) ]; then
  fail "the zoom window's client area is ${WIDTH}x$HEIGHT, not ${zoom_width}x$((zoom_height + zoom_strip))"
fi
convert "$root/1.ppm" -scale "${zoom_width}x${zoom_height}!" "$root/zoomed.ppm"
zoom_x=$X zoom_y=$Y
zoom_shows() {
  xdotool mousemove 1275 1019
  import -window root "$out/zoom.png"
  area_shows "$out/zoom.png" "$zoom_x" "$zoom_y" "$zoom_width" "$zoom_height" "$root/zoomed.ppm"
}
poll 10 zoom_shows || fail "the zoom window does not show frame 1 enlarged as ImageMagick's -scale does; see $out/zoom.png"
say "the zoom window shows frame 1 enlarged"
xdotool windowfocus --sync "$zoom" 2>/dev/null || true
xdotool key Escape
zoom_gone() { ! xdotool search --onlyvisible --name "^${zoom_title}\$" >/dev/null 2>&1; }
poll 10 zoom_gone || fail "Escape did not close the zoom window"
alive "$player_pid" || fail "kesto-player.exe ended with its zoom window; see $out/player.log"
# The zoom window lay over the main one, which only a window that still
# runs paints again.
poll 10 shows 1 after-zoom || fail "the main window does not show frame 1 again after the zoom; see $out/after-zoom.png"
say "Escape closed the zoom window; the main window shows frame 1 again"

step "Every frame on the card: A, and A again"
focus_main
xdotool key a
caption_marked() { xdotool search --name "^${title} - .*${all_frames_mark}\$" 2>/dev/null | grep -qx "$main"; }
poll 30 caption_marked || fail "A did not mark the caption with $all_frames_mark; the caption is \"$(xdotool getwindowname "$main")\""
say "the caption says: $(xdotool getwindowname "$main")"
poll 10 shows 1 all-frames || fail "the view of every frame does not show frame 1; see $out/all-frames.png"
focus_main
xdotool key a
caption_plain() { ! caption_marked && xdotool getwindowname "$main" | grep -q "^${title} - "; }
poll 10 caption_plain || fail "A again left the caption \"$(xdotool getwindowname "$main")\""
poll 10 shows 1 numbered || fail "back in the recording's numbering, frame 1 is not shown; see $out/numbered.png"
say "A again gives the recording's own numbering back, at the same frame"

step "A bookmark: B at frame 2, Ctrl+B and the event list go to it"
focus_main
xdotool key Right
poll 10 shows 2 bookmark-at || fail "Right did not show frame 2; see $out/bookmark-at.png"
xdotool key b
find_note() {
  note=$(xdotool search --onlyvisible --name "^${note_title}\$" 2>/dev/null | head -n 1)
  [ -n "$note" ]
}
poll 10 find_note || fail "B showed no box named $note_title"
xdotool windowfocus --sync "$note" 2>/dev/null || true
xdotool type --delay 50 "e2e note"
xdotool key Return
note_gone() { ! xdotool search --onlyvisible --name "^${note_title}\$" >/dev/null 2>&1; }
poll 10 note_gone || fail "Enter did not close the note box"
notes_now() { ls -d "$notes_dir"/notes-*.json 2>/dev/null | grep -vxF "$notes_before"; }
poll 10 notes_now >/dev/null || fail "the bookmark was not kept in $notes_dir"
grep -q '"e2e note"' $(notes_now) || fail "the kept bookmark lacks its note: $(cat $(notes_now))"
say "bookmark kept with its note in $(notes_now)"
focus_main
xdotool key Left Left
poll 10 shows 0 before-bookmark || fail "Left Left did not show frame 0; see $out/before-bookmark.png"
xdotool key ctrl+b
poll 10 shows 2 next-bookmark || fail "Ctrl+B did not go to the bookmark at frame 2; see $out/next-bookmark.png"
say "Ctrl+B goes from frame 0 to the bookmark at frame 2"
xdotool key Left Left
poll 10 shows 0 before-list || fail "Left Left did not show frame 0; see $out/before-list.png"
xdotool key l
find_list() {
  list=$(xdotool search --onlyvisible --name "^${list_title}\$" 2>/dev/null | head -n 1)
  [ -n "$list" ]
}
poll 10 find_list || fail "L opened no window named $list_title"
# The kind filter has the focus: its third entry keeps the bookmarks alone;
# the table's first row is then the one bookmark, which Enter goes to.
xdotool windowfocus --sync "$list" 2>/dev/null || true
sleep 0.5
xdotool key Down Down Tab Down
sleep 0.5
import -window root "$out/event-list.png"
xdotool key Return
poll 10 shows 2 from-list || fail "the event list's bookmark row did not go to frame 2; see $out/event-list.png and $out/from-list.png"
say "the event list lists the bookmark, and Enter on it goes to frame 2"
# Closed as a person closes it (Alt+F4), so that it lies over nothing later.
xdotool windowfocus --sync "$list" 2>/dev/null || true
xdotool key alt+F4
list_gone() { ! xdotool search --onlyvisible --name "^${list_title}\$" >/dev/null 2>&1; }
poll 10 list_gone || fail "Alt+F4 did not close the event list"
alive "$player_pid" || fail "kesto-player.exe ended with its event list; see $out/player.log"

step "The clock file on drive e:"
# The clock window is the first item of the second menu; the menu titles'
# places depend on the font, so they are found on the screen (the columns
# holding text; an inactive window's titles are grey), and the menu is
# walked with the keyboard.
xdotool windowfocus --sync "$main" 2>/dev/null || true
menu_titles() {
  convert "$1" -crop "${client_width}x$((menu_h - 2))+$main_x+$main_y" +repage -colorspace gray \
    -threshold 80% -scale "${client_width}x1!" -depth 8 txt:- |
    awk -F'[,:() ]+' '
      NR == 1 || $3 == 255 { next }
      start != "" && $1 - end > 6 { print int((start + end) / 2); start = "" }
      start == "" { start = $1 }
      { end = $1 }
      END { if (start != "") print int((start + end) / 2) }'
}
import -window root "$out/menubar.png"
second=$(menu_titles "$out/menubar.png" | sed -n 2p)
[ -n "$second" ] || fail "the menu bar shows no second title; see $out/menubar.png"
xdotool mousemove $((main_x + second)) $((main_y + menu_h / 2)) click 1
sleep 1
xdotool key Down Return
find_clock() {
  clock=$(xdotool search --onlyvisible --name "^${clock_title}\$" 2>/dev/null | head -n 1)
  [ -n "$clock" ]
}
poll 10 find_clock || fail "no clock window named $clock_title"
eval "$(xdotool getwindowgeometry --shell "$clock")"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/clock.png"
# Should e: not be preselected, the file would go to the current drive, z:,
# which Wine maps to this system's root: nothing may be there before, and
# what comes is taken away again.
stray=/timesync.bin
[ ! -e "$stray" ] || fail "$stray exists already; the clock step could not tell its own file from it"
before=$(date '+%Y %m %d %H %M')
xdotool mousemove $((X + express_x)) $((Y + express_y)) click 1
find_clock_box() {
  box=$(xdotool search --onlyvisible --name "^${clock_title}\$" 2>/dev/null | grep -vx "$clock" | head -n 1)
  [ -n "$box" ]
}
poll 10 find_clock_box || fail "the clock button showed no message box; see $out/clock.png"
after=$(date '+%Y %m %d %H %M')
import -window root "$out/clock-box.png"
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
clock_box_gone() { ! xdotool search --onlyvisible --name "^${clock_title}\$" 2>/dev/null | grep -qvx "$clock"; }
poll 10 clock_box_gone || fail "Return did not close the clock's message box; see $out/clock-box.png"
file="$root/card/timesync.bin"
if [ -e "$stray" ]; then
  rm -f "$stray"
  fail "the clock file went to z:\\ (this system's root), not to the removable drive e:; see $out/clock.png"
fi
[ -f "$file" ] || fail "no timesync.bin on drive e: (the card holds: $(ls -A "$root/card")); see $out/clock.png"
[ "$(stat -c %s "$file")" -eq 11 ] || fail "timesync.bin is $(stat -c %s "$file") bytes, not 11"
# "T:", the year past 2000, month, day, hour, minute, then ":T;" and the
# seconds: the record as the recorder reads it.
clock_record() {
  local year month day hour minute
  read -r year month day hour minute <<<"$1"
  printf '54 3a %02x %02x %02x %02x %02x 3a 54 3b' $((10#$year - 2000)) $((10#$month)) $((10#$day)) \
    $((10#$hour)) $((10#$minute))
}
bytes=$(od -An -v -tx1 "$file" | xargs)
say "timesync.bin: $bytes"
case "$bytes" in
  "$(clock_record "$before") "* | "$(clock_record "$after") "*) ;;
  *) fail "timesync.bin holds $bytes, not the time of the click ($before or $after)" ;;
esac
# Closed as a person closes it, so that it lies over nothing later.
xdotool windowfocus --sync "$clock" 2>/dev/null || true
xdotool key alt+F4
clock_gone() { ! xdotool search --onlyvisible --name "^${clock_title}\$" >/dev/null 2>&1; }
poll 10 clock_gone || fail "Alt+F4 did not close the clock window"

step "Ctrl+Q ends it"
# A click on a label of the main window (nothing happens there) makes it
# the active one again.
xdotool mousemove $((main_x + 400)) $((main_y + menu_h + 165)) click 1
sleep 1
import -window root "$out/before-quit.png"
xdotool key ctrl+q
ended() { ! alive "$player_pid"; }
poll 20 ended || fail "kesto-player.exe still runs 20 s after Ctrl+Q"
status=0
wait "$player_pid" || status=$?
player_pid=""
[ "$status" -eq 0 ] || fail "kesto-player.exe ended with status $status"
[ -z "$late_fault" ] || fail "$late_fault"
step "PASS"
