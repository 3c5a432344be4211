#!/usr/bin/env bash
# Installs BUILD_DIR into a fresh prefix; checks the program, its desktop entry and its icons.
#   check-install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

[ -x "$prefix/bin/lumivex-nivo" ] || fail "bin/lumivex-nivo is not an installed program"

entry=$prefix/share/applications/dev.lumivex.nivo.desktop
if [ -f "$entry" ]; then
  # key=value lines of the [Desktop Entry] group, exactly as listed.
  for line in '[Desktop Entry]' 'Type=Application' 'Name=ルミヴェクス NIVO' 'Exec=lumivex-nivo' \
    'Icon=dev.lumivex.nivo' 'Terminal=false'; do
    grep -qxF -- "$line" "$entry" || fail "the desktop entry lacks the line: $line"
  done
  [ "$(head -1 "$entry")" = '[Desktop Entry]' ] || fail "the desktop entry does not start with its group"
  # The freedesktop validator, which menus and software centres apply (set up by install-deps).
  if command -v desktop-file-validate >/dev/null; then
    if ! report=$(desktop-file-validate "$entry" 2>&1); then
      fail "desktop-file-validate refuses the entry: $report"
    elif [ -n "$report" ]; then
      fail "desktop-file-validate warns about the entry: $report"
    fi
  else
    echo "note: desktop-file-validate is not installed; the entry was not validated" >&2
  fi
else
  fail "no desktop entry at share/applications/dev.lumivex.nivo.desktop"
fi

hicolor=$prefix/share/icons/hicolor
for pair in 32x32:32x32.png 128x128:128x128.png 128x128@2:128x128@2x.png; do
  size=${pair%%:*}
  file=${pair#*:}
  icon=$hicolor/$size/apps/dev.lumivex.nivo.png
  if [ -f "$icon" ]; then
    cmp -s "$icon" "$source/icons/$file" || fail "$size icon differs from icons/$file"
  else
    fail "no $size icon at share/icons/hicolor/$size/apps/dev.lumivex.nivo.png"
  fi
done

# Nothing test-only is shipped.
[ ! -e "$prefix/bin/lumivex-nivo-test-launcher" ] || fail "the test launcher was installed"

[ "$failures" -eq 0 ] || exit 1
echo "installed: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
