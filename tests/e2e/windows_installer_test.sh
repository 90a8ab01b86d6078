#!/usr/bin/env bash
# The Windows installer under Wine, as a user runs it: installs silently
# into a folder whose name has spaces and Chinese characters, checks that
# every file of the package is there and the Start menu entry, the entry in
# "Apps & features" and the file type are in the registry, drives the
# installed kesto-player.exe on a recording (windows_player_e2e.sh), then
# uninstalls silently and checks that nothing of the installer's is left:
# no file, no folder, no key, no value, while the user's own things stay (a
# file type another program owns, the folder the install went into, the
# program's settings). Then once more for all users (/ALLUSERS), into
# Program Files with the machine's keys, on a Chinese system (the
# installer names the file type in Chinese), and away again.
#
# Usage: windows_installer_test.sh SETUP_EXE PACKAGE_DIR HOST_KESTO_TAG OUTPUT_DIR
# WINEPREFIX names the Wine prefix to use (made ready beforehand); the test
# leaves it as it found it. OUTPUT_DIR receives the logs and the registry's
# exports; it is kept when the test fails.
set -Eeuo pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 SETUP_EXE PACKAGE_DIR HOST_KESTO_TAG OUTPUT_DIR" >&2
  exit 2
fi
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=tests/e2e/e2e_lib.sh
source "$here/e2e_lib.sh"
setup_exe=$(realpath "$1")
package_dir=$(realpath "$2")
tag_bin=$(realpath "$3")
out=$(realpath -m "$4")
: "${WINEPREFIX:?WINEPREFIX must name a ready Wine prefix}"
export WINEPREFIX WINEDEBUG=-all
# Wine passes the command line's Chinese characters on as UTF-8 gives them.
export LC_ALL=C.UTF-8

readonly uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kesto-Player'
readonly classes='HKCU\Software\Classes'
readonly progid='Kesto-Player.Recording'
readonly settings_key='HKCU\Software\Kesto-Player'
# A file type of another program's, on ".tag": the installer may add itself
# beside it, never take it over.
readonly other_type='Other.Recording'

step() { printf '\n== %s\n' "$*"; }
say() { printf '%s\n' "$*"; }
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}

# The Wine user's profile folder, C:\users\NAME.
user_name=$(find "$WINEPREFIX/drive_c/users" -mindepth 1 -maxdepth 1 -type d ! -name Public -printf '%f\n' | head -n 1)
[ -n "$user_name" ] || fail "the Wine prefix has no user folder"
readonly parent_windows="C:\\users\\$user_name\\测试 文件夹"
readonly install_windows="$parent_windows\\Kesto Player"
readonly parent="$WINEPREFIX/drive_c/users/$user_name/测试 文件夹"
readonly install="$parent/Kesto Player"
readonly shortcut="$WINEPREFIX/drive_c/users/$user_name/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Kesto-Player.lnk"
readonly all_install="$WINEPREFIX/drive_c/Program Files/Kesto-Player"
readonly all_shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Kesto-Player.lnk"

quiet_wine() { env -u DISPLAY -u WAYLAND_DISPLAY wine "$@" 2>>"$out/wine.log"; }
key_exists() { quiet_wine reg query "$1" >/dev/null 2>&1; }

# The key with its subkeys as text (reg export writes UTF-16, which keeps
# the Chinese characters that reg query's console output loses).
export_key() {
  local file="$out/$2.reg"
  rm -f "$file"
  quiet_wine reg export "$1" "$(winepath -w "$file" 2>/dev/null)" /y >/dev/null 2>&1 || return 1
  iconv -f UTF-16 -t UTF-8 "$file" | tr -d '\r'
}

# has_value TEXT NAME DATA: the export TEXT holds "NAME"=DATA (DATA as .reg
# files write it: strings quoted, with doubled backslashes).
has_value() {
  grep -qxF "\"$2\"=$3" <<<"$1" || fail "no $2=$3 in the exported key; see $out"
}
reg_string() {
  local text=${1//\\/\\\\}
  printf '"%s"' "${text//\"/\\\"}"
}

cleanup() {
  local status=$?
  trap - ERR
  set +e
  # Whatever a failed run left behind goes, so that the next starts clean.
  if [ "$status" -ne 0 ]; then
    for folder in "$install" "$all_install"; do
      [ -f "$folder/Uninstall.exe" ] && quiet_wine "$folder/Uninstall.exe" /S && poll 30 test ! -e "$folder"
      rm -rf "$folder"
    done
    for root_key in HKCU HKLM; do
      for key in "${uninstall_key/HKCU/$root_key}" "$root_key\\Software\\Classes\\$progid" \
        "$root_key\\Software\\Classes\\Applications\\kesto-player.exe" "$root_key\\Software\\Classes\\.cfg"; do
        quiet_wine reg delete "$key" /f >/dev/null 2>&1
      done
    done
    rm -f "$shortcut" "$all_shortcut"
  fi
  quiet_wine reg delete "$classes\\.tag" /f >/dev/null 2>&1
  quiet_wine reg delete "$settings_key" /f >/dev/null 2>&1
  rm -rf "$parent"
  if [ "$status" -eq 0 ]; then
    rm -rf "$out"
  else
    printf '\nLogs kept in %s\n' "$out" >&2
  fi
  exit "$status"
}

for tool in wine winepath iconv cmp; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -f "$setup_exe" ] || fail "no $setup_exe"
[ -f "$package_dir/kesto-player.exe" ] || fail "no kesto-player.exe in $package_dir"
rm -rf "$out"
mkdir -p "$out"
for key in "$uninstall_key" "${uninstall_key/HKCU/HKLM}" "$classes\\$progid" "$classes\\.tag" "$classes\\.cfg" \
  'HKLM\Software\Classes\.tag' 'HKLM\Software\Classes\.cfg'; do
  ! key_exists "$key" || fail "the Wine prefix has $key already; it is left alone"
done
[ ! -e "$parent" ] || fail "$parent exists already; it is left alone"
[ ! -e "$all_install" ] || fail "$all_install exists already; it is left alone"
trap cleanup EXIT
trap 'exit 130' INT TERM
trap 'fail "command failed at line $LINENO: $BASH_COMMAND"' ERR

mkdir -p "$parent"
quiet_wine reg add "$classes\\.tag" /ve /d "$other_type" /f >/dev/null

step "Silent install into $install_windows"
# NSIS takes /D= unquoted, to the end of the command line, which wine would
# quote for its spaces: cmd passes the line on as it is written. The
# installer is started from its own folder, so that its name, which has no
# spaces, needs no quotes either (wine would escape them).
start=$(date +%s%N)
(cd "$(dirname "$setup_exe")" && quiet_wine cmd /c "$(basename "$setup_exe") /S /D=$install_windows") >"$out/setup.log" ||
  fail "the installer ended with status $?; see $out"
installed() { [ -f "$install/Uninstall.exe" ] && key_exists "$uninstall_key"; }
poll 60 installed || fail "after 60 s no Uninstall.exe in $install, or no uninstall entry"
say "installed in $((($(date +%s%N) - start) / 1000000)) ms"

step "The package's files, the Start menu entry"
expected=$(cd "$package_dir" && find . -type f | sort)
found=$(cd "$install" && find . -type f ! -path ./Uninstall.exe | sort)
[ "$expected" = "$found" ] || fail "the install folder's files are not the package's: $(diff <(echo "$expected") <(echo "$found") | head)"
while IFS= read -r file; do
  cmp -s "$package_dir/$file" "$install/$file" || fail "$file differs from the package's"
done <<<"$expected"
say "$(wc -l <<<"$expected") files as in the package, and Uninstall.exe"
[ -f "$shortcut" ] || fail "no Start menu entry $shortcut"

step "The uninstall entry and the file type in the registry"
exe_windows="$install_windows\\kesto-player.exe"
entry=$(export_key "$uninstall_key" uninstall) || fail "cannot export $uninstall_key"
has_value "$entry" DisplayName '"Kesto-Player"'
version=$(basename "$setup_exe" | sed -n 's/^kesto-player-\([0-9.]*\)-windows-x86_64-setup\.exe$/\1/p')
has_value "$entry" DisplayVersion "\"$version\""
has_value "$entry" Publisher '"Kesto-Player developers"'
has_value "$entry" DisplayIcon "$(reg_string "$exe_windows,0")"
has_value "$entry" InstallLocation "$(reg_string "$install_windows")"
has_value "$entry" UninstallString "$(reg_string "\"$install_windows\\Uninstall.exe\"")"
has_value "$entry" QuietUninstallString "$(reg_string "\"$install_windows\\Uninstall.exe\" /S")"
has_value "$entry" NoModify dword:00000001
has_value "$entry" NoRepair dword:00000001
size=$(sed -n 's/^"EstimatedSize"=dword:\([0-9a-f]*\)$/\1/p' <<<"$entry")
[ -n "$size" ] || fail "no EstimatedSize in the uninstall entry"
kilobytes=$(du -sk "$install" | cut -f1)
# The entry's size, in KiB, within a tenth of what du finds.
awk -v a="$((16#$size))" -v b="$kilobytes" 'BEGIN { exit !(a > b * 0.9 && a < b * 1.1) }' ||
  fail "EstimatedSize is $((16#$size)) KiB, the folder $kilobytes KiB"
say "the uninstall entry names the folder, the version $version and $((16#$size)) KiB"

file_type=$(export_key "$classes\\$progid" file-type) || fail "no file type $progid"
# The system speaks English here: so does the installer.
grep -qxF '@="Kesto-Player recording"' <<<"$file_type" ||
  fail "the file type is not named in English: $(grep -m1 '^@=' <<<"$file_type")"
grep -qxF "@=$(reg_string "$exe_windows,0")" <<<"$file_type" || fail "the file type's icon is not the program's"
grep -qxF "@=$(reg_string "\"$exe_windows\" \"%1\"")" <<<"$file_type" || fail "the file type does not open with the installed program"
for extension in .tag .cfg; do
  offered=$(export_key "$classes\\$extension\\OpenWithProgids" "open-with$extension") || fail "no $extension\\OpenWithProgids"
  grep -q "^\"$progid\"=" <<<"$offered" || fail "$extension does not offer $progid"
done
tag_type=$(export_key "$classes\\.tag" tag)
grep -qxF "@=\"$other_type\"" <<<"$tag_type" || fail ".tag's own file type was changed: $(grep '^@=' <<<"$tag_type")"
applications=$(export_key "$classes\\Applications\\kesto-player.exe" application) || fail "no Applications\\kesto-player.exe"
for extension in .tag .cfg; do
  grep -qxF "\"$extension\"=\"\"" <<<"$applications" || fail "Applications\\kesto-player.exe does not support $extension"
done
say "$progid opens with the installed program and is offered for .tag and .cfg; .tag stays $other_type's"

step "The installed kesto-player.exe on a recording"
# The settings an earlier run of the player kept are not this one's.
quiet_wine reg delete "$settings_key" /f >/dev/null 2>&1 || true
bash "$here/windows_player_e2e.sh" "$install/kesto-player.exe" "$tag_bin" "$out/player" >"$out/player.log" 2>&1 ||
  fail "the installed program failed its run; see $out/player.log and $out/player"
# The player keeps the recording's folder among its settings.
key_exists "$settings_key\\Kesto-Player" || fail "the player kept no settings in $settings_key\\Kesto-Player"
say "it shows the recording's frames as djpeg decodes them, and keeps its settings in $settings_key\\Kesto-Player"

step "Silent uninstall"
# The uninstaller copies itself away and runs from there, so the folder
# goes a moment after the first copy ends.
quiet_wine "$install/Uninstall.exe" /S >"$out/uninstall.log" || fail "the uninstaller ended with status $?"
gone() { [ ! -e "$install" ]; }
poll 60 gone || fail "60 s after the uninstaller the folder still holds: $(cd "$install" && find . | head)"
[ ! -e "$shortcut" ] || fail "the Start menu entry stayed"
for key in "$uninstall_key" "$classes\\$progid" "$classes\\Applications\\kesto-player.exe" "$classes\\.cfg" \
  "$classes\\.tag\\OpenWithProgids"; do
  ! key_exists "$key" || fail "$key stayed after the uninstall"
done
tag_type=$(export_key "$classes\\.tag" tag-after) || fail "the uninstaller took .tag, another program's file type, away"
grep -qxF "@=\"$other_type\"" <<<"$tag_type" || fail ".tag's own file type is gone"
[ -d "$parent" ] || fail "the uninstaller took away the folder the install went into"
key_exists "$settings_key\\Kesto-Player" || fail "the uninstaller took the user's settings away"
say "no file, folder or key of the installer's is left; .tag's file type, the user's folder and settings stay"

step "For all users, with /ALLUSERS, into its own folder, on a Chinese system"
# Wine's user is an administrator, as /ALLUSERS needs; Wine takes the
# system's language from the locale.
(cd "$(dirname "$setup_exe")" && env -u DISPLAY -u WAYLAND_DISPLAY LC_ALL=zh_CN.UTF-8 wine cmd /c "$(basename "$setup_exe") /S /ALLUSERS" 2>>"$out/wine.log") >"$out/setup-all.log" ||
  fail "the installer for all users ended with status $?; see $out"
machine_entry=${uninstall_key/HKCU/HKLM}
all_users_installed() { [ -f "$all_install/Uninstall.exe" ] && key_exists "$machine_entry"; }
poll 60 all_users_installed || fail "after 60 s no Uninstall.exe in $all_install, or no entry in $machine_entry"
entry=$(export_key "$machine_entry" uninstall-all) || fail "cannot export $machine_entry"
has_value "$entry" InstallLocation "$(reg_string 'C:\Program Files\Kesto-Player')"
file_type=$(export_key "HKLM\\Software\\Classes\\$progid" file-type-all) || fail "no file type $progid for all users"
grep -qxF '@="Kesto 录像"' <<<"$file_type" || fail "the file type is not named in Chinese: $(grep -m1 '^@=' <<<"$file_type")"
[ -f "$all_shortcut" ] || fail "no Start menu entry for all users, $all_shortcut"
! key_exists "$uninstall_key" || fail "the all-users install made the current user's entry"
quiet_wine "$all_install/Uninstall.exe" /S >"$out/uninstall-all.log" || fail "the uninstaller ended with status $?"
all_gone() { [ ! -e "$all_install" ]; }
poll 60 all_gone || fail "60 s after the uninstaller $all_install still holds: $(cd "$all_install" && find . | head)"
for key in "$machine_entry" "HKLM\\Software\\Classes\\$progid" 'HKLM\Software\Classes\Applications\kesto-player.exe' \
  'HKLM\Software\Classes\.tag' 'HKLM\Software\Classes\.cfg'; do
  ! key_exists "$key" || fail "$key stayed after the uninstall"
done
[ ! -e "$all_shortcut" ] || fail "the Start menu entry for all users stayed"
say "installed in Chinese into Program Files with the machine's keys and Start menu, and all of it taken away again"
step "PASS"
