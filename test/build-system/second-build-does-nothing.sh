#!/usr/bin/env bash
# Brings the program of BUILD_DIR up to date, then marks a page file changed without changing
# it: the next build embeds the page again but compiles and links nothing, and the build after
# that does nothing at all.
#   second-build-does-nothing.sh BUILD_DIR PAGE_DIR
set -euo pipefail
build=$1
page=$2
cmake --build "$build" --target lumivex-nivo >/dev/null

touch "$page/index.html"
touched=$(cmake --build "$build" --target lumivex-nivo 2>&1)
status=0
if ! grep -q 'Embedding' <<<"$touched"; then
  echo "FAIL: a page file newer than the embedded table did not embed the page again" >&2
  status=1
fi
work=$(grep -E 'Building|Linking' <<<"$touched" || true)
if [ -n "$work" ]; then
  echo "FAIL: an unchanged page was compiled or linked again:" >&2
  echo "$work" >&2
  status=1
fi

again=$(cmake --build "$build" --target lumivex-nivo 2>&1)
work=$(grep -E 'Building|Linking|Generating|Embedding|Re-running' <<<"$again" || true)
if [ -n "$work" ]; then
  echo "FAIL: an up-to-date build did work again:" >&2
  echo "$work" >&2
  status=1
fi
exit "$status"
