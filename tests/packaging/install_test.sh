#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and
# a shell get: both programs, kesto-tag finding its video module from
# there, a valid desktop entry, the icon, manual pages man can render, and
# a completion bash loads.
#   install_test.sh BUILD VERSION GUI(1|0)
set -uo pipefail
build=$1 version=$2 gui=$3
prefix=$(mktemp -d) scratch=$(mktemp -d)
trap 'rm -rf "$prefix" "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; exit 1; }
tag="$prefix/bin/kesto-tag"
for file in bin/kesto-tag lib/kesto-player/kesto-tag-video.so share/applications/kesto-player.desktop \
            share/mime/packages/kesto-player.xml share/icons/hicolor/scalable/apps/kesto-player.svg \
            share/man/man1/kesto-tag.1 share/man/man1/kesto-player.1 share/bash-completion/completions/kesto-tag; do
  [ -s "$prefix/$file" ] || fail "$file is not installed"
done
[ "$gui" != 1 ] || [ -x "$prefix/bin/kesto-player" ] || fail "bin/kesto-player is not installed"

# The programs.
[ "$("$tag" --version)" = "kesto-tag $version" ] || fail "installed kesto-tag --version: $("$tag" --version)"
"$tag" make-sample "$scratch/sample" >/dev/null || fail "make-sample"
"$tag" export "$scratch/sample" --to 20 "$scratch/clip.mkv" >"$scratch/export.log" 2>&1 ||
  fail "installed kesto-tag does not export: $(cat "$scratch/export.log")"
# Alone, with no module beside it nor in ../lib/kesto-player, it refuses
# plainly, naming where it looked, and loads nothing by a bare name.
mkdir -p "$scratch/alone/bin" && cp "$tag" "$scratch/alone/bin/"
if "$scratch/alone/bin/kesto-tag" export "$scratch/sample" --to 5 "$scratch/alone.mkv" 2>"$scratch/alone.log"; then
  fail "kesto-tag without its module exported"
fi
grep -q "alone/bin/../lib/kesto-player/kesto-tag-video.so" "$scratch/alone.log" ||
  fail "no clear refusal: $(cat "$scratch/alone.log")"
# The report's PDF writer comes from lib/kesto-player too (with the window
# program's Qt); alone, kesto-tag still writes the HTML.
if [ "$gui" = 1 ]; then
  "$tag" report "$scratch/sample" "$scratch/report.pdf" >"$scratch/report.log" 2>&1 ||
    fail "installed kesto-tag writes no PDF report: $(cat "$scratch/report.log")"
  if "$scratch/alone/bin/kesto-tag" report "$scratch/sample" "$scratch/alone.pdf" 2>"$scratch/alone.log"; then
    fail "kesto-tag without its report module wrote a PDF"
  fi
  grep -q "alone/bin/../lib/kesto-player/kesto-report-pdf.so" "$scratch/alone.log" ||
    fail "no clear refusal of the PDF: $(cat "$scratch/alone.log")"
fi
"$scratch/alone/bin/kesto-tag" report "$scratch/sample" "$scratch/alone.html" >/dev/null 2>&1 ||
  fail "kesto-tag alone writes no HTML report"

# The desktop entry, its file type and its icon.
desktop-file-validate "$prefix/share/applications/kesto-player.desktop" || fail "desktop entry"
grep -q '^Exec=kesto-player %f$' "$prefix/share/applications/kesto-player.desktop" || fail "Exec takes no path"
mime=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$prefix/share/applications/kesto-player.desktop")
grep -q "type=\"$mime\"" "$prefix/share/mime/packages/kesto-player.xml" || fail "MIME type $mime is not described"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/kesto-player.svg" || fail "icon is no SVG"

# The manual pages render without a warning; kesto-tag's holds every line
# of its usage text.
for page in kesto-player kesto-tag; do
  MANWIDTH=120 man --warnings -l "$prefix/share/man/man1/$page.1" >"$scratch/$page.txt" 2>"$scratch/$page.err" ||
    fail "man cannot render $page.1"
  [ -s "$scratch/$page.err" ] && fail "$page.1 warnings: $(cat "$scratch/$page.err")"
  grep -q "^NAME" "$scratch/$page.txt" || fail "$page.1 has no NAME"
done
while IFS= read -r line; do
  [ -z "$line" ] && continue
  grep -qF -- "$line" "$scratch/kesto-tag.txt" || fail "kesto-tag.1 lacks the usage line: $line"
done < <("$tag" --help)

# The completion loads, and offers every command of the usage text.
offered=$(bash -c 'source "$1" && COMP_WORDS=(kesto-tag "") && COMP_CWORD=1 && _kesto_tag && printf "%s\n" "${COMPREPLY[@]}"' \
          _ "$prefix/share/bash-completion/completions/kesto-tag") || fail "the completion does not load"
for command in $("$tag" --help | sed -n 's/^  \([a-z][a-z-]*\) .*/\1/p'); do
  grep -qx -- "$command" <<<"$offered" || fail "the completion does not offer $command"
done
options=$(bash -c 'source "$1" && COMP_WORDS=(kesto-tag verify x --) && COMP_CWORD=3 && _kesto_tag && printf "%s\n" "${COMPREPLY[@]}"' \
          _ "$prefix/share/bash-completion/completions/kesto-tag")
for option in --gap --quick --json; do
  grep -qx -- "$option" <<<"$options" || fail "the completion does not offer verify's $option"
done

[ "$failures" -eq 0 ] && echo "install checked: $prefix"
exit $((failures > 0))
