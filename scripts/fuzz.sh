#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, writes their seed corpora and runs
# each target for a bounded time. Fails when any target finds a crash, a
# leak, a timeout or runs out of memory; the input that did it is left in
# the build folder's fuzz-artifacts/.
#
#   FUZZ_SECONDS  seconds per target (default 20)
#   FUZZ_TARGETS  targets to run (default "recording tag_file jpeg time_text
#                 json_writer clip_timing jpeg_size")
#   FUZZ_BUILD    build folder (default build-fuzz under the repository)
#   FUZZ_LIBJPEG_SOURCE=1
#                 links the targets with a libjpeg-turbo built here from
#                 Debian's source with the same instrumentation, so the JPEG
#                 target also sees into the decoder and is guided by it
#                 (default build folder build-fuzz-libjpeg)
#
# Inputs kept in fuzz/regressions/<target>/ (earlier findings) are run first,
# and what a run learns stays in the build folder's fuzz-corpus/ for the next.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/deps.sh"
kesto_install_missing clang libclang-rt-14-dev

seconds="${FUZZ_SECONDS:-20}"
targets="${FUZZ_TARGETS:-recording tag_file jpeg time_text json_writer clip_timing jpeg_size}"

# The system's own package sources as source-package sources, written into
# folder $1: each one-line "deb" entry of its source list and each "Types:
# deb" stanza of its .sources files becomes the same for "deb-src". Where
# the lists are comes from apt's configuration, so no archive is named here.
source_sources() {
  local out=$1 list parts file
  eval "$(apt-config shell list Dir::Etc::SourceList/f parts Dir::Etc::SourceParts/d)"
  mkdir -p "$out/parts"
  : >"$out/sources.list"
  for file in "$list" "$parts"*.list; do
    [ -f "$file" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >>"$out/sources.list"
  done
  for file in "$parts"*.sources; do
    [ -f "$file" ] && sed 's/^Types:.*$/Types: deb-src/' "$file" >"$out/parts/$(basename "$file")"
  done
  return 0
}

# Fetches Debian's libjpeg-turbo source with apt-get (through a private
# source list made from the system's, so the system's apt setup stays as it
# is) and builds it as a
# static library with coverage and the sanitizers into $1/lib and $1/include.
# The portable C code paths are built, not the assembly ones, so that all of
# the decoder is instrumented.
instrumented_libjpeg() {
  local out=$1 work=$1/work
  [ -f "$out/lib/libjpeg.a" ] && return 0
  kesto_install_missing dpkg-dev
  mkdir -p "$work/lists/partial" "$work/cache/archives/partial" "$out/lib" "$out/include"
  source_sources "$work/sources"
  local apt=(apt-get -o Dir::Etc::SourceList="$work/sources/sources.list" -o Dir::Etc::SourceParts="$work/sources/parts"
             -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache")
  "${apt[@]}" update -qq
  (cd "$work" && "${apt[@]}" source -qq libjpeg-turbo)
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
  local cflags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g -O1"
  CC=clang cmake -S "$src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENABLE_SHARED=OFF \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DCMAKE_C_FLAGS="$cflags" >/dev/null
  cmake --build "$work/build" -j2 --target jpeg-static >/dev/null
  cp "$src"/jpeglib.h "$src"/jmorecfg.h "$src"/jerror.h "$work/build/jconfig.h" "$out/include/"
  cp "$work/build/libjpeg.a" "$out/lib/"
}

jpeg_options=()
if [ "${FUZZ_LIBJPEG_SOURCE:-0}" = 1 ]; then
  build="${FUZZ_BUILD:-$root/build-fuzz-libjpeg}"
  instrumented_libjpeg "$build/libjpeg"
  jpeg_options=(-DJPEG_INCLUDE_DIR="$build/libjpeg/include" -DJPEG_LIBRARY_RELEASE="$build/libjpeg/lib/libjpeg.a")
else
  build="${FUZZ_BUILD:-$root/build-fuzz}"
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTO_FUZZ=ON -DKESTO_BUILD_GUI=OFF -DKESTO_BUILD_TESTS=OFF -DKESTO_WERROR=ON "${jpeg_options[@]}" >/dev/null
cmake --build "$build" -j2 --target make_seeds fuzz_recording fuzz_tag_file fuzz_jpeg \
  fuzz_time_text fuzz_json_writer fuzz_clip_timing fuzz_jpeg_size

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/make_seeds" "$seeds"

# Per target: seed folder, largest input, dictionary, seconds one input may
# take. A JPEG is one slot's data; a recording input describes its files
# sparsely; a ".tag" file holds a few whole slots. A picture claiming
# 8192 x 8192 pixels takes seconds to decode under the sanitizers, so the
# JPEG timeout leaves room for that. A time text is short; JSON writer input
# describes members (fuzz/json_writer_input.h). A clip timing input holds up
# to 20,000 frames in four bytes a record; a JPEG size input is one slot's
# data, only its header read.
declare -A seed_dir=([recording]=recording [tag_file]=tag [jpeg]=jpeg [time_text]=time [json_writer]=json
                     [clip_timing]=clip [jpeg_size]=size)
declare -A max_len=([recording]=131072 [tag_file]=163840 [jpeg]=65535 [time_text]=64 [json_writer]=4096
                    [clip_timing]=8192 [jpeg_size]=65535)
declare -A dict=([recording]=recording.dict [tag_file]=recording.dict [jpeg]=jpeg.dict [time_text]=time.dict
                 [json_writer]=json.dict [clip_timing]=time.dict [jpeg_size]=jpeg.dict)
declare -A timeout=([recording]=10 [tag_file]=10 [jpeg]=30 [time_text]=10 [json_writer]=10 [clip_timing]=10
                    [jpeg_size]=10)

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:allocator_may_return_null=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

failed=()
for target in $targets; do
  corpus="$build/fuzz-corpus/$target"
  artifacts="$build/fuzz-artifacts"
  regressions="$root/fuzz/regressions/$target"
  log="$build/fuzz-$target.log"
  mkdir -p "$corpus" "$artifacts"
  dirs=("$corpus" "$seeds/${seed_dir[$target]}")
  [ -d "$regressions" ] && dirs+=("$regressions")
  echo "== fuzz_$target for ${seconds}s (log: $log)"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="${max_len[$target]}" \
       -timeout="${timeout[$target]}" -rss_limit_mb=2048 -dict="$root/fuzz/${dict[$target]}" \
       -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "${dirs[@]}" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" || true
  else
    echo "fuzz_$target FAILED; the end of its log:"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]} (inputs in $build/fuzz-artifacts/)"
  exit 1
fi
echo "No findings."
