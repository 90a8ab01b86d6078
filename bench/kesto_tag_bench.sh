#!/usr/bin/env bash
# kesto-tag against plain tools on the demo ring (four data files, wrapped):
#   export of every frame, with its time track and chapters, to .mkv and to
#     .mp4  vs  ffmpeg -f mjpeg -i FRAMES -c copy OUT into the same container,
#     on the same JPEGs concatenated (target: ratio at most 1.0);
#   export --h264 to .mp4 (the time drawn into every frame)  vs  ffmpeg with
#     libx264 at the same preset and quality and its own drawtext of the time
#     on the same frames at the recording's rate (target: at most 1.1);
#   verify --quick of the whole ring  vs  cat of its files to /dev/null
#     (target: ratio well below 1);
#   verify, which decodes every frame as the window does, on one processor
#     (taskset) and on all of them, vs the same cat and vs verify --quick:
#     what decoding costs per frame.
# Each figure is the median wall time of several runs after one warm-up run,
# so both sides read from the page cache.
#
# Usage: bench/kesto_tag_bench.sh BUILD_DIR [RUNS]   (RUNS defaults to 9)
set -euo pipefail

build="${1:?usage: kesto_tag_bench.sh BUILD_DIR [RUNS]}"
runs="${2:-9}"
tag="$build/tools/kesto-tag"
[ -x "$tag" ] || { echo "kesto_tag_bench: $tag: not found or not executable" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "kesto_tag_bench: ffmpeg is not installed" >&2; exit 2; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf
[ -r "$font" ] || { echo "kesto_tag_bench: $font is not installed (fonts-dejavu-core)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ring="$work/ring"
"$tag" make-sample "$ring" >/dev/null
frames_total="$("$tag" info "$ring" | sed -n 's/.*"total_frames":\([0-9]*\).*/\1/p')"
"$tag" extract "$ring" --dir "$work/frames" >/dev/null
# The JPEGs in the recording's order (names end in _frameN.jpg).
(cd "$work/frames" && ls | sed 's/.*_frame\([0-9]*\)\.jpg$/\1 &/' | sort -n | cut -d' ' -f2 | xargs cat) \
  > "$work/frames.mjpeg"

# Median wall time in nanoseconds of running "$@" (output discarded); the
# setup function named in $prepare runs before each run, untimed.
prepare=true
median_ns() {
  local times=() i start end
  "$prepare"; "$@" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    "$prepare"
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($((end - start)))
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

row() {  # figure ours_ns reference_ns target
  awk -v f="$1" -v o="$2" -v r="$3" -v t="$4" \
    'BEGIN { printf "| %s | %.1f ms | %.1f ms | %.2f | %s |\n", f, o / 1e6, r / 1e6, o / r, t }'
}

remove_videos() { rm -f "$work"/ours.* "$work"/reference.*; }
prepare=remove_videos
export_ours=$(median_ns "$tag" export "$ring" "$work/ours.mkv")
export_reference=$(median_ns ffmpeg -nostdin -v error -f mjpeg -i "$work/frames.mjpeg" -c copy "$work/reference.mkv")
export_mp4_ours=$(median_ns "$tag" export "$ring" "$work/ours.mp4")
export_mp4_reference=$(median_ns ffmpeg -nostdin -v error -f mjpeg -i "$work/frames.mjpeg" -c copy "$work/reference.mp4")
# The demo recording holds a frame a second; ffmpeg's drawtext writes each
# frame's time from its timestamp, starting at the recording's first stamp.
first_stamp=$("$tag" frame "$ring" 0 | sed -n 's/.*"stamp":"\([^"]*\)".*/\1/p')
first_epoch=$(TZ=UTC date -d "$first_stamp" +%s)
h264_runs=$(((runs + 1) / 2))
h264_ours=$(runs=$h264_runs median_ns "$tag" export "$ring" --h264 "$work/ours.mp4")
h264_reference=$(runs=$h264_runs median_ns ffmpeg -nostdin -v error -framerate 1 -f mjpeg -i "$work/frames.mjpeg" \
  -vf "drawtext=fontfile=$font:text='%{pts\\:gmtime\\:$first_epoch}':x=4:y=4:fontsize=16:fontcolor=white:box=1:boxcolor=black" \
  -c:v libx264 -preset veryfast -crf 23 -pix_fmt yuv420p -movflags +faststart "$work/reference.mp4")

prepare=true
verify_quick=$(median_ns "$tag" verify "$ring" --quick)
verify_one=$(median_ns taskset -c 0 "$tag" verify "$ring")
verify_all=$(median_ns "$tag" verify "$ring")
verify_reference=$(median_ns sh -c 'cat "$1"/* > /dev/null' sh "$ring")
processors=$(nproc)

echo "| figure | ours | reference | ratio | target |"
echo "| --- | --- | --- | --- | --- |"
row "export of $frames_total frames to .mkv, time track on, vs ffmpeg -c copy (median of $runs)" "$export_ours" "$export_reference" "at most 1.0"
row "export of $frames_total frames to .mp4, time track on, vs ffmpeg -c copy (median of $runs)" "$export_mp4_ours" "$export_mp4_reference" "at most 1.0"
row "export --h264 of $frames_total frames to .mp4 vs ffmpeg libx264 veryfast + drawtext (median of $h264_runs)" "$h264_ours" "$h264_reference" "at most 1.1"
row "verify --quick of the whole ring vs cat of its files (median of $runs)" "$verify_quick" "$verify_reference" "well below 1"
row "verify (decoding) on 1 processor vs cat of the files (median of $runs)" "$verify_one" "$verify_reference" "none"
row "verify (decoding) on $processors processors vs cat of the files (median of $runs)" "$verify_all" "$verify_reference" "none"
row "verify (decoding) on $processors processors vs on 1 (median of $runs)" "$verify_all" "$verify_one" "below 1 with more than 1"
awk -v n="$frames_total" -v o="$verify_one" -v q="$verify_quick" \
  'BEGIN { printf "\nper frame on 1 processor: verify %.3f ms, verify --quick %.3f ms\n", o / n / 1e6, q / n / 1e6 }'
