# Installs the Debian packages that building, running and testing need, when
# any is missing. Sourced by run.sh, test.sh, windows.sh and .ci/run.

KESTO_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev qt6-translations-l10n
  libjpeg62-turbo-dev libjpeg-turbo-progs nettle-dev libpng-dev
  libgtest-dev nlohmann-json3-dev
  fonts-wqy-microhei
  xvfb xauth xdotool x11-utils imagemagick
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  desktop-file-utils man-db bash-completion poppler-utils
)

# What scripts/windows.sh needs besides: the MinGW-w64 cross compiler, Wine
# to run the tests, and the tools the libraries' builds and the tests use.
KESTO_WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 mingw-w64-tools
  wine wine64 fonts-wine xvfb
  nasm ninja-build perl python3 dpkg-dev ccache zip nsis
  googletest qt6-base-dev-tools qt6-translations-l10n
  libjpeg-turbo-progs imagemagick xdotool ffmpeg
)

kesto_install_missing() {
  local missing=()
  local pkg
  for pkg in "${KESTO_PACKAGES[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
