#!/usr/bin/env bash
# Builds the Windows package on Debian. Cross-compiles, with Debian's
# mingw-w64 (posix threads), the libraries the program needs from Debian's own
# source packages: Qt (Core, Gui, Widgets and the Windows plugins, as
# DLLs), libjpeg-turbo, zlib and libpng, x264 and FFmpeg (static), and
# GoogleTest for the tests.
# Then builds the project with the "windows" preset of CMakePresets.json
# (cmake/windows-x86_64.cmake) into build-windows/, lays out the package with
# its install rules (packaging/windows/) and zips it as
# build-windows/kesto-player-VERSION-windows-x86_64.zip.
#
# Usage: scripts/windows.sh [--deps-only] [--test] [--core-tests]
#   --deps-only   stop once the dependency caches are there
#   --test        after the package, run the tests under Wine: the Qt-free
#                 core's, kesto-tag.exe's and the window program's end to end
#   --core-tests  build the Qt-free core and kesto-tag into build-windows-core/
#                 and run its tests under Wine, then stop (needs no Qt)
#
# The libraries go to a cache outside the checkout, KESTO_WINDOWS_CACHE (by
# default ~/.cache/kesto-player-windows): one prefix per library, named after
# its Debian version and a hash of its recipe, built under a temporary name and
# renamed once complete. A second run reuses them; an interrupted one leaves
# no half-built prefix behind. Build logs are in its logs/ folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cache="${KESTO_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kesto-player-windows}"
toolchain="$root/cmake/windows-x86_64.cmake"
triple=x86_64-w64-mingw32
build_dir="$root/build-windows"

# Windows' own DLLs, which a package must not carry; anything else imported
# has to be in the package. Lower case; api-ms-win-* is matched apart. The
# package's install rules exclude the same list.
mapfile -t SYSTEM_DLLS <"$root/packaging/windows/system-dlls.txt"

deps_only=0
run_tests=0
core_tests=0
declare -A prefix=()  # library -> its finished prefix in the cache
apt_opts=()

log() { printf '== %s\n' "$*" >&2; }
die() { printf 'windows.sh: %s\n' "$*" >&2; exit 1; }

parse_args() {
  while [ $# -gt 0 ]; do
    case "$1" in
      --deps-only) deps_only=1 ;;
      --test) run_tests=1 ;;
      --core-tests) core_tests=1 ;;
      -h | --help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
      *) die "unknown option $1 (see --help)" ;;
    esac
    shift
  done
}

install_tools() {
  # shellcheck source=scripts/deps.sh
  source "$root/scripts/deps.sh"
  kesto_install_missing "${KESTO_WINDOWS_PACKAGES[@]}"
}

# --- Debian source packages, through an apt state of our own ---------------

# Prints the machine's binary apt entries as source entries, one-line style,
# keeping only this release's suites (third-party ones seldom serve sources).
one_line_source_entries() {
  local codename="$1"
  shift
  awk -v code="$codename" '
    function ours(suite) { return suite == code || index(suite, code "-") == 1 || index(suite, code "/") == 1 }
    $1 == "deb" {
      i = 2; opts = ""
      if ($2 ~ /^\[/) { while ($i !~ /\]$/) opts = opts $(i++) " "; opts = opts $(i++) " " }
      if (!ours($(i + 1))) next
      line = "deb-src " opts
      for (; i <= NF; i++) line = line $i " "
      print line
    }' "$@"
}

# The same for one deb822 .sources file: stanzas of Types deb become deb-src.
deb822_source_entries() {
  local codename="$1" file="$2"
  awk -v RS= -v code="$codename" '
    function ours(suite) { return suite == code || index(suite, code "-") == 1 || index(suite, code "/") == 1 }
    /(^|\n)Types:[^\n]*[ \t]deb([ \t]|\n|$)/ {
      n = split($0, lines, "\n"); out = ""; suites = ""
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^Types:/) line = "Types: deb-src"
        if (line ~ /^Suites:/) {
          m = split(substr(line, 8), names, /[ \t]+/)
          for (j = 1; j <= m; j++) if (ours(names[j])) suites = suites " " names[j]
          line = "Suites:" suites
        }
        out = out line "\n"
      }
      if (suites != "") printf "%s\n", out
    }' "$file"
}

write_source_entries() {
  local dir="$1" codename file
  # shellcheck disable=SC1091
  codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
  [ -n "$codename" ] || die "no VERSION_CODENAME in /etc/os-release"
  rm -rf "$dir/sources.list.d.new"
  mkdir -p "$dir/sources.list.d.new"
  local lists=()
  [ -f /etc/apt/sources.list ] && lists+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list; do [ -f "$file" ] && lists+=("$file"); done
  if [ ${#lists[@]} -gt 0 ]; then
    one_line_source_entries "$codename" "${lists[@]}" >"$dir/sources.list.d.new/entries.list"
  fi
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && deb822_source_entries "$codename" "$file" >"$dir/sources.list.d.new/$(basename "$file")"
  done
  grep -qs '^deb-src\|^Types: deb-src' "$dir"/sources.list.d.new/* || die "no $codename entries in /etc/apt to take sources from"
}

# apt-get update with our own sources list, lists and cache only; the
# system's package lists stay as they are. Updated again after a day or when
# the machine's entries change.
setup_source_apt() {
  local dir="$cache/apt"
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/sources.list"
  apt_opts=(
    -o "Dir::Etc::SourceList=$dir/sources.list"
    -o "Dir::Etc::SourceParts=$dir/sources.list.d"
    -o "Dir::State::Lists=$dir/lists"
    -o "Dir::Cache=$dir/cache"
  )
  # apt would hand downloads to _apt, which cannot write into our folders.
  if [ "$(id -u)" -eq 0 ]; then apt_opts+=(-o APT::Sandbox::User=root); fi

  write_source_entries "$dir"
  if diff -qr "$dir/sources.list.d.new" "$dir/sources.list.d" >/dev/null 2>&1 &&
    [ -n "$(find "$dir/updated" -mmin -1440 2>/dev/null)" ]; then
    rm -rf "$dir/sources.list.d.new"
    return
  fi
  rm -rf "$dir/sources.list.d"
  mv "$dir/sources.list.d.new" "$dir/sources.list.d"
  log "apt-get update (source lists only, in $dir)"
  apt-get "${apt_opts[@]}" update -qq
  touch "$dir/updated"
}

# The newest version of a source package the lists know.
source_version() {
  local best="" version
  while read -r version; do
    if [ -z "$best" ] || dpkg --compare-versions "$version" gt "$best"; then best="$version"; fi
  done < <(apt-cache "${apt_opts[@]}" showsrc --only-source "$1" | awk '/^Version:/ {print $2}')
  [ -n "$best" ] || die "no source package $1 in the lists"
  echo "$best"
}

# Fetches and unpacks (with Debian's patches) a source package once; prints
# its source tree.
fetch_source() {
  local package="$1" version="$2"
  local dir="$cache/src/$package-${version#*:}"
  if [ ! -d "$dir" ]; then
    log "apt-get source $package=$version"
    rm -rf "$dir.partial"
    mkdir -p "$dir.partial"
    mkdir -p "$cache/logs"
    (cd "$dir.partial" && apt-get "${apt_opts[@]}" source "$package=$version") >"$cache/logs/fetch-$package.log" 2>&1 ||
      { cat "$cache/logs/fetch-$package.log" >&2; die "apt-get source $package failed"; }
    mv "$dir.partial" "$dir"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d -print -quit
}

# --- Cached builds ----------------------------------------------------------

# Runs build_NAME SOURCE PREFIX in a scratch folder unless the prefix for this
# version and recipe is there. The key hashes the recipe, the toolchain file
# and KEY_EXTRA, so a changed recipe builds anew instead of reusing a stale one.
cached_build() {
  local name="$1" version="$2" source="$3" key_extra="${4:-}"
  local hash final
  hash="$({ declare -f "build_$name" cmake_cross keep_licenses install_jpeg_files; cat "$toolchain"; echo "$key_extra"; } | sha1sum | cut -c1-8)"
  final="$cache/$name-${version#*:}-$hash"
  if [ -d "$final" ]; then
    log "$name: reusing $final"
    prefix[$name]="$final"
    return
  fi

  # The scratch folder keeps one path from run to run, so ccache can hit.
  local partial="$final.partial" work="$cache/work/$name" logfile="$cache/logs/$name.log"
  rm -rf "$partial" "$work"
  mkdir -p "$partial" "$work" "$cache/logs"
  log "$name $version: building (log: $logfile)"
  local start=$SECONDS
  # `times` gives the CPU time the build took, a figure that other builds
  # on the machine do not inflate. The priority is the caller's (CI sets it
  # for the whole Windows stage).
  # errexit holds inside the subshell only when it is no condition's part.
  local status=0
  set +e
  (
    set -e
    cd "$work"
    "build_$name" "$source" "$partial"
    times >"$work/times"
  ) >"$logfile" 2>&1
  status=$?
  set -e
  if [ "$status" -ne 0 ]; then
    tail -n 40 "$logfile" >&2
    die "$name failed; the whole log is $logfile"
  fi
  relocate "$partial" "$final"
  mv "$partial" "$final"
  log "$name: built in $((SECONDS - start)) s (CPU user, system: $(tail -n 1 "$work/times")), $(du -sh "$final" | cut -f1)"
  rm -rf "$work"
  prefix[$name]="$final"
  # Other versions and recipes of this library are of no more use.
  local stale
  for stale in "$cache/$name"-*; do
    [ "$stale" = "$final" ] || rm -rf "$stale"
  done
}

# The pkg-config and CMake files written by the build name the temporary
# prefix; they are made to name the final one.
relocate() {
  local from="$1" to="$2" file
  { grep -rlF --include='*.pc' --include='*.cmake' --include='*.prl' --include='*.pri' "$from" "$from" || true; } |
    while IFS= read -r file; do sed -i "s|$from|$to|g" "$file"; done
}

# Copies licence files into PREFIX/share/licenses/NAME for the package.
keep_licenses() {
  local dest="$1/share/licenses/$2" source="$3"
  shift 3
  mkdir -p "$dest"
  local file
  for file in "$@"; do
    cp "$source/$file" "$dest/$(echo "$file" | tr / _)"
  done
}

cmake_cross() {
  cmake -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_C_FLAGS_RELEASE=-O2 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@"
}

# Qt as DLLs (shipped beside the program, as Qt's LGPL expects), with the
# host's moc, rcc and uic. Only what the program uses: Core, Gui, Widgets,
# the Windows platform plugin and the Vista style, and Test for the window
# program's own tests (never packaged); every
# third-party library bundled. Debian's copy lacks the Wintab header, hence no
# tablet events; without OpenGL there is no dynamic GL to pick either.
build_qtbase() {
  local source="$1" out="$2"
  local features=(
    sql network opengl dbus printsupport concurrent xml vulkan
    system_zlib system_pcre2 system_harfbuzz system_png system_doubleconversion
    freetype jpeg gif ico direct2d
    textodfwriter textmarkdownreader textmarkdownwriter
    tabletevent dynamicgl
  )
  local off=() feature
  for feature in "${features[@]}"; do off+=("-DFEATURE_$feature=OFF"); done
  # Qt 6.4's Windows plugin uses the DirectWrite font database whenever
  # directwrite3 is on, but Gui builds it only with direct2d as well: the
  # plugin is made to ask for both, as Gui does (the GDI fonts serve).
  sed -i 's/^#if QT_CONFIG(directwrite3)$/#if QT_CONFIG(directwrite3) \&\& QT_CONFIG(direct2d)/' \
    "$source/src/plugins/platforms/windows/qwindowsintegration.cpp"
  # Qt would force -O3 on Core and Gui; -O2 compiles faster.
  cmake_cross -S "$source" -B . -DCMAKE_INSTALL_PREFIX="$out" \
    -DQT_USE_DEFAULT_CMAKE_OPTIMIZATION_FLAGS=ON \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DINPUT_opengl=no "${off[@]}"
  # ccache caches nothing compiled with precompiled headers without these.
  CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime \
    cmake --build .
  cmake --install .
  keep_licenses "$out" qtbase "$source" debian/copyright
  cp "$source"/LICENSES/*.txt "$out/share/licenses/qtbase/"
  # The third-party code built into these DLLs.
  local bundled=(zlib pcre2 harfbuzz-ng libpng double-conversion tinycbor easing blake2 rfc6234 icc)
  local dir file
  for dir in "${bundled[@]}"; do
    for file in "$source/src/3rdparty/$dir"/{LICENSE,LICENCE,COPYING}*; do
      if [ -f "$file" ]; then keep_licenses "$out" qtbase "$source/src/3rdparty" "${file#"$source/src/3rdparty/"}"; fi
    done
  done
}

# libjpeg-turbo, static, with its SIMD code (nasm); the library alone.
build_libjpeg_turbo() {
  local source="$1" out="$2"
  cmake_cross -S "$source" -B . -DCMAKE_INSTALL_PREFIX="$out" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DREQUIRE_SIMD=ON
  cmake --build . --target jpeg-static
  install_jpeg_files "$source" "$out"
  keep_licenses "$out" libjpeg-turbo "$source" LICENSE.md README.ijg debian/copyright
}

# libjpeg-turbo's install rules take every program along; the library and
# its headers are all that is wanted.
install_jpeg_files() {
  local source="$1" out="$2"
  mkdir -p "$out/lib" "$out/include"
  cp libjpeg.a "$out/lib/"
  cp jconfig.h "$source/jerror.h" "$source/jmorecfg.h" "$source/jpeglib.h" "$out/include/"
}

# zlib, static, for libpng: Qt carries its own inside its DLLs and FFmpeg is
# built without one. The library and its two headers alone.
build_zlib() {
  local source="$1" out="$2"
  cmake_cross -S "$source" -B . -DCMAKE_INSTALL_PREFIX="$out"
  cmake --build . --target zlibstatic
  mkdir -p "$out/lib" "$out/include"
  cp libzlibstatic.a "$out/lib/libz.a"
  cp zconf.h "$source/zlib.h" "$out/include/"
  keep_licenses "$out" zlib "$source" README debian/copyright
}

# libpng, static, over that zlib, for the saved view's pictures; the
# library and its headers alone.
build_libpng() {
  local source="$1" out="$2" zlib="${prefix[zlib]}"
  cmake_cross -S "$source" -B . -DCMAKE_INSTALL_PREFIX="$out" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DZLIB_LIBRARY="$zlib/lib/libz.a" -DZLIB_INCLUDE_DIR="$zlib/include"
  cmake --build . --target png_static
  mkdir -p "$out/lib" "$out/include"
  cp libpng16.a "$out/lib/"
  cp pnglibconf.h "$source/png.h" "$source/pngconf.h" "$out/include/"
  keep_licenses "$out" libpng "$source" LICENSE debian/copyright
}

# x264, static, for FFmpeg's libx264 encoder.
build_x264() {
  local source="$1" out="$2"
  CC="ccache $triple-gcc-posix" "$source/configure" --prefix="$out" \
    --host="$triple" --cross-prefix="$triple-" \
    --bit-depth=8 --enable-static --disable-cli --disable-opencl --disable-lavf --disable-swscale \
    --disable-ffms --disable-gpac --disable-lsmash --enable-strip
  make -j"$(nproc)"
  make install-lib-static
  keep_licenses "$out" x264 "$source" COPYING debian/copyright
}

# FFmpeg, static, with what the export uses and nothing else: the MJPEG
# decoder and parser, the subtitle encoders, the Matroska, MP4/MOV and AVI
# muxers, the file protocol and swscale; H.264 through x264 when it is built.
# Of its libraries only those the video module links (avformat, avcodec,
# avutil, swscale) are built.
build_ffmpeg() {
  local source="$1" out="$2" x264="${prefix[x264]:-}"
  local components=(
    decoder=mjpeg parser=mjpeg
    encoder=movtext encoder=srt encoder=subrip encoder=ass encoder=ssa
    muxer=matroska muxer=mp4 muxer=mov muxer=avi
    protocol=file
  )
  local args=(
    --prefix="$out" --target-os=mingw32 --arch=x86_64 --enable-cross-compile
    --cross-prefix="$triple-" --cc="ccache $triple-gcc-posix" --pkg-config=pkg-config
    --enable-static --disable-shared --disable-debug --enable-w32threads
    --disable-programs --disable-doc --disable-network --disable-autodetect
    --disable-everything --enable-swscale
    --disable-avdevice --disable-avfilter --disable-swresample --disable-postproc
  )
  if [ -n "$x264" ]; then
    components+=(encoder=libx264)
    args+=(--enable-gpl --enable-libx264)
    export PKG_CONFIG_LIBDIR="$x264/lib/pkgconfig" PKG_CONFIG_PATH=""
  fi
  local component
  for component in "${components[@]}"; do args+=("--enable-$component"); done
  # Each of configure's hundreds of probes would go through ccache for nothing.
  CCACHE_DISABLE=1 "$source/configure" "${args[@]}"
  # configure passes over a name it does not know without a word.
  for component in "${components[@]}"; do
    local define="CONFIG_${component#*=}_${component%%=*}"
    if ! grep -q "^#define ${define^^} 1" config_components.h; then
      echo "FFmpeg's configure left out ${component}" >&2
      return 1
    fi
  done
  make -j"$(nproc)"
  make install
  keep_licenses "$out" ffmpeg "$source" COPYING.GPLv2 COPYING.GPLv3 COPYING.LGPLv2.1 COPYING.LGPLv3 LICENSE.md debian/copyright
}

# GoogleTest from the sources Debian ships in /usr/src/googletest, static.
build_googletest() {
  local source="$1" out="$2"
  cmake_cross -S "$source" -B . -DCMAKE_INSTALL_PREFIX="$out" \
    -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  cmake --build .
  cmake --install .
}

# zlib, then libpng over it.
build_png_libraries() {
  local version source
  version="$(source_version zlib)"
  source="$(fetch_source zlib "$version")"
  cached_build zlib "$version" "$source"
  version="$(source_version libpng1.6)"
  source="$(fetch_source libpng1.6 "$version")"
  # Another zlib makes another libpng.
  cached_build libpng "$version" "$source" "zlib: ${prefix[zlib]}"
}

# Ends a background build and everything it started (ninja, make, the
# compilers), by process id.
kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}

background_build=""  # the process building Qt beside the others, while it runs
wine_server_ours=0
on_exit() {
  if [ -n "$background_build" ]; then kill_tree "$background_build"; fi
  if [ "$wine_server_ours" -eq 1 ]; then wineserver -k 2>/dev/null || true; fi
}
trap on_exit EXIT

# The libraries the Qt-free core and its tests need: libjpeg-turbo, zlib,
# libpng and GoogleTest.
build_core_libraries() {
  local version source
  version="$(source_version libjpeg-turbo)"
  source="$(fetch_source libjpeg-turbo "$version")"
  cached_build libjpeg_turbo "$version" "$source"
  build_png_libraries
  version="$(dpkg-query -W -f='${Version}' googletest)"
  cached_build googletest "$version" /usr/src/googletest
}

# Qt first, in the background: by far the longest build, most of the
# Windows stage's processor time. The others (their downloads, their
# configure scripts, which run on one processor) go beside it, so that a
# second processor is never left waiting on them; a fault in them still
# shows before Qt is done.
build_dependencies() {
  local version source qt_version qt_source
  setup_source_apt

  qt_version="$(source_version qt6-base)"
  qt_source="$(fetch_source qt6-base "$qt_version")"
  cached_build qtbase "$qt_version" "$qt_source" &
  background_build=$!

  build_core_libraries
  # H.264 export: FFmpeg's libx264 encoder (which makes FFmpeg GPL, as the
  # program is).
  version="$(source_version x264)"
  source="$(fetch_source x264 "$version")"
  cached_build x264 "$version" "$source"
  version="$(source_version ffmpeg)"
  source="$(fetch_source ffmpeg "$version")"
  # Another x264 makes another FFmpeg.
  cached_build ffmpeg "$version" "$source" "x264: ${prefix[x264]}"

  local status=0
  wait "$background_build" || status=$?
  background_build=""
  [ "$status" -eq 0 ] || die "Qt did not build (log: $cache/logs/qtbase.log)"
  # Finished now: this only takes up its prefix.
  cached_build qtbase "$qt_version" "$qt_source"
}

# The prefixes as a CMake list, for KESTO_WINDOWS_PREFIXES.
prefix_list() {
  local IFS=';'
  echo "${prefix[*]}"
}

# --- The project and its package --------------------------------------------

# Wine makes its prefix on first use, which takes longer than a test's
# listing may wait: made here, before any test program runs. One server kept
# up for the whole build and test run spares each program Wine's start; it
# goes, with the services it started, when the script ends.
prepare_wine() {
  export WINEPREFIX="$cache/wine"
  mkdir -p "$WINEPREFIX"
  # Fails when a server for the prefix is up already, which serves as well;
  # that one, someone else's, is left alone.
  if wineserver -p 2>/dev/null; then wine_server_ours=1; fi
  "$root/cmake/wine-run.sh" wineboot --init
  # Windows' dialog font, Tahoma, which Qt's default font names: Debian's
  # Wine finds fonts-wine's copy only in the prefix's own font folder.
  # Without it a font with far taller lines stands in, and every line
  # edit draws its text off its box.
  cp -n /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
}

# Configures and builds the project for Windows into build-windows/ (the
# "windows" preset of CMakePresets.json).
build_project() {
  prepare_wine
  cmake -S "$root" --preset windows -DKESTO_WINDOWS_PREFIXES="$(prefix_list)" \
    -DKESTO_BUILD_TESTS="${KESTO_WINDOWS_TESTS:-ON}"
  cmake --build "$build_dir"
}

# The Qt-free core (os, imaging, recording, jobs, clocksync, writer, video,
# kesto-tag) and its tests, built for Windows into build-windows-core/ (the
# "windows-core" preset) and run under Wine. Console programs only, so Wine
# is kept from any X display. Needs libjpeg-turbo, zlib, libpng and
# GoogleTest only: the video module, which needs FFmpeg (and x264), is left
# to the package's build.
test_core() {
  setup_source_apt
  build_core_libraries
  local core_dir="$root/build-windows-core"
  cmake -S "$root" --preset windows-core -DKESTO_WINDOWS_PREFIXES="$(prefix_list)"
  cmake --build "$core_dir"
  # Starting the Wine prefix once first keeps the first tests from paying
  # for it.
  env -u DISPLAY -u WAYLAND_DISPLAY "$root/cmake/wine-run.sh" wineboot --init
  log "core tests under Wine"
  (cd "$core_dir" && env -u DISPLAY -u WAYLAND_DISPLAY ctest -j"$(nproc)" --timeout 600 --output-on-failure)
}

project_version() {
  sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" | head -n 1
}

# Lays out the package folder with the build's install rules
# (packaging/windows/CMakeLists.txt), checks it and zips it as
# build-windows/kesto-player-VERSION-windows-x86_64.zip.
package() {
  local name dir
  name="kesto-player-$(project_version)-windows-x86_64"
  dir="$build_dir/package/$name"
  rm -rf "$dir"
  cmake --install "$build_dir" --prefix "$dir" >/dev/null
  $triple-strip --strip-unneeded "$dir"/*.exe "$dir"/*.dll "$dir"/*/*.dll
  check_imports "$dir"
  check_resources "$dir"

  rm -f "$build_dir/$name.zip"
  (cd "$build_dir/package" && zip -qr9 "$build_dir/$name.zip" "$name")
  log "package: $build_dir/$name.zip"
}

package_and_installer() {
  package
  make_installer "$build_dir/package/kesto-player-$(project_version)-windows-x86_64"
}

# Fails unless each program is of its kind (kesto-player.exe a window
# program, kesto-tag.exe a console one) and carries one manifest, its
# version block with the project's version, and the icon.
check_resources() {
  local dir="$1" program subsystem resources version
  version="$(project_version)"
  for program in kesto-player.exe:2 kesto-tag.exe:3; do
    subsystem="$($triple-objdump -p "$dir/${program%:*}" | awk '/^Subsystem/ {print $2 + 0}')"
    [ "$subsystem" = "${program#*:}" ] || die "${program%:*} has subsystem $subsystem, not ${program#*:}"
    resources="$($triple-windres -i "$dir/${program%:*}" -O rc 2>/dev/null)" || die "cannot read ${program%:*}'s resources"
    [ "$(grep -c 'RT_MANIFEST' <<<"$resources")" -eq 1 ] || die "${program%:*} has not exactly one manifest"
    grep -q 'longPathAware' <<<"$resources" || die "${program%:*}'s manifest is not its own"
    grep -qF "VALUE \"ProductVersion\", \"$version.0\"" <<<"$resources" || die "${program%:*} carries no version $version"
    grep -q 'RT_GROUP_ICON' <<<"$resources" || die "${program%:*} carries no icon"
  done
  log "package: both programs carry their manifest, version and icon"
}

# Writes the NSIS macros naming the package's files, for the installer to
# put in place and its uninstaller to take away one by one. ($INSTDIR is
# NSIS's, the backslash Windows'.)
# shellcheck disable=SC2016,SC1003
installer_file_list() {
  local dir="$1" file folder
  echo '!macro KESTO_FILES'
  while IFS= read -r folder; do
    printf '  SetOutPath "$INSTDIR%s"\n' "$(tr / '\\' <<<"${folder#.}")"
    find "$dir/$folder" -maxdepth 1 -type f -printf '  File "%p"\n' | sort
  done < <(cd "$dir" && find . -type d | sort)
  echo '!macroend'
  echo '!macro KESTO_DELETE_FILES'
  (cd "$dir" && find . -type f | sort) | while IFS= read -r file; do
    printf '  Delete "$INSTDIR%s"\n' "$(tr / '\\' <<<"${file#.}")"
  done
  echo '!macroend'
  echo '!macro KESTO_FOLDERS'
  (cd "$dir" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r folder; do
    printf '  RMDir "$INSTDIR%s"\n' "$(tr / '\\' <<<"${folder#.}")"
  done
  echo '!macroend'
}

# Builds build-windows/kesto-player-VERSION-windows-x86_64-setup.exe from
# the package folder with NSIS (packaging/windows/installer.nsi).
make_installer() {
  local dir="$1" version setup list
  version="$(project_version)"
  setup="$build_dir/kesto-player-$version-windows-x86_64-setup.exe"
  list="$build_dir/installer-files.nsh"
  installer_file_list "$dir" >"$list"
  rm -f "$setup"
  makensis -V2 -INPUTCHARSET UTF8 -DVERSION="$version" -DSOURCE="$dir" -DFILES="$list" \
    -DICON="$root/packaging/windows/kesto-player.ico" -DOUTFILE="$setup" \
    "$root/packaging/windows/installer.nsi" >&2
  log "installer: $setup"
}

is_system_dll() {
  local dll="${1,,}" known
  dll="${dll%.dll}"
  case "$dll" in api-ms-win-* | ext-ms-win-*) return 0 ;; esac
  for known in "${SYSTEM_DLLS[@]}"; do [ "$dll" = "$known" ] && return 0; done
  return 1
}

# Fails when any program or DLL in the package imports a DLL that is neither
# in the package's top folder (where Windows looks) nor one of Windows' own.
check_imports() {
  local dir="$1" file dll faults=0
  declare -A shipped=()
  for file in "$dir"/*.dll; do shipped[$(basename "${file,,}")]=1; done
  local headers
  while IFS= read -r -d '' file; do
    headers="$($triple-objdump -p "$file")" || die "cannot read ${file#"$dir/"}"
    while read -r dll; do
      if [ -z "${shipped[${dll,,}]:-}" ] && ! is_system_dll "$dll"; then
        echo "${file#"$dir/"} needs $dll, which is not in the package" >&2
        faults=1
      fi
    done < <(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
  done < <(find "$dir" \( -name '*.exe' -o -name '*.dll' \) -print0)
  [ "$faults" -eq 0 ] || die "the package misses DLLs"
  log "package: every imported DLL is in the package or part of Windows"
}

# The host's own kesto-tag, which the tests under Wine compare against:
# KESTO_HOST_TAG when given (the Linux build's), else built here.
host_tag() {
  if [ -n "${KESTO_HOST_TAG:-}" ]; then
    echo "$KESTO_HOST_TAG"
    return
  fi
  local dir="$root/build-windows-host"
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKESTO_BUILD_GUI=OFF -DKESTO_BUILD_TESTS=OFF \
    -DKESTO_BUILD_BENCH=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >&2
  cmake --build "$dir" --target kesto-tag kesto-tag-video >&2
  echo "$dir/tools/kesto-tag"
}

# CI starts this script before its Linux build, whose kesto-tag the tests
# compare against: KESTO_HOST_TAG_READY names a file that appears once that
# build is done.
wait_for_host_tag() {
  [ -n "${KESTO_HOST_TAG_READY:-}" ] || return 0
  if [ ! -e "$KESTO_HOST_TAG_READY" ]; then log "waiting for the Linux build's kesto-tag"; fi
  while [ ! -e "$KESTO_HOST_TAG_READY" ]; do sleep 5; done
}

# The tests under Wine, on what the package holds: the core's, the player's
# (on its fake window) and the window program's own tests (its controls and
# windows on Qt's minimal platform, which needs no display), kesto-tag.exe
# against the host's kesto-tag on the same recordings, and kesto-player.exe
# driven end to end in a private X server.
run_tests() {
  local package_dir="$1" tag start=$SECONDS
  log "core, player and window tests under Wine"
  # The longest of these takes seconds; one window test has hung under Wine
  # in one run of several, waiting, at no place found: a hung test is stopped
  # after five minutes and run again once, rather than failing the run.
  (cd "$build_dir" && env -u DISPLAY -u WAYLAND_DISPLAY ctest -j"$(nproc)" --timeout 300 --repeat after-timeout:2 --output-on-failure)
  log "tests under Wine: $(cd "$build_dir" && ctest -N | sed -n 's/^Total Tests: //p') in $((SECONDS - start)) s"
  tag="$(host_tag)"
  log "kesto-tag.exe beside the host's kesto-tag"
  bash "$root/tests/tools/windows_parity.sh" "$package_dir/kesto-tag.exe" "$tag"
  bash "$root/tests/e2e/windows_long_paths_test.sh" "$package_dir/kesto-tag.exe" "$tag"
  log "kesto-player.exe end to end under Wine"
  bash "$root/tests/e2e/windows_player_e2e.sh" "$package_dir/kesto-player.exe" "$tag" "$build_dir/e2e-output"
  log "the installer under Wine"
  bash "$root/tests/e2e/windows_installer_test.sh" \
    "$build_dir/kesto-player-$(project_version)-windows-x86_64-setup.exe" "$package_dir" "$tag" "$build_dir/installer-output"
}

# Runs "$@" in this shell and logs its wall and processor time as NAME's,
# the processor time from bash's `times` (which counts finished child
# processes only when called outside any subshell).
timed() {
  local name="$1" began=$SECONDS before after
  shift
  mkdir -p "$cache/logs"
  times >"$cache/logs/times"
  before="$(cpu_seconds "$cache/logs/times")"
  "$@"
  times >"$cache/logs/times"
  after="$(cpu_seconds "$cache/logs/times")"
  log "$name: $((SECONDS - began)) s, processor $(awk -v a="$after" -v b="$before" 'BEGIN { printf "%.0f", a - b }') s"
}

# The user and system time of child processes in a `times` listing, in seconds.
cpu_seconds() {
  tail -n 1 "$1" | awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%.1f", t }'
}

main() {
  parse_args "$@"
  install_tools
  if [ "$core_tests" -eq 1 ]; then
    test_core
    return
  fi
  timed "libraries" build_dependencies
  log "caches: $(prefix_list)"
  [ "$deps_only" -eq 1 ] && return

  timed "project build" build_project
  timed "package and installer" package_and_installer
  if [ "$run_tests" -eq 1 ]; then
    wait_for_host_tag
    timed "tests under Wine" run_tests "$build_dir/package/kesto-player-$(project_version)-windows-x86_64"
  fi
  return 0
}

main "$@"
