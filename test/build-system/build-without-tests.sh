#!/usr/bin/env bash
# Configures SOURCE_DIR without tests in a fresh folder and reads what its default build makes:
# the program and what it needs, nothing of the tests, the fuzzers or the benchmarks.
#   build-without-tests.sh SOURCE_DIR PAGE_DIR
set -euo pipefail
source=$1
page=$2
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
cmake -S "$source" -B "$build" -G "Unix Makefiles" -DBUILD_TESTING=OFF \
  -DLUMIVEX_PAGE_DIR="$page" >/dev/null
# Each folder's "all" rule in the generated make files names the targets the default build makes.
# (A target's own rule has CMakeFiles on its left side and only orders it after others.)
made=$(grep -E "^[^ ]+/all: " "$build/CMakeFiles/Makefile2" | grep -v '^[^ ]*CMakeFiles[^ ]*: ' |
  sed 's#.*/CMakeFiles/\([^ ]*\)\.dir/all$#\1#' | sort -u)
expected=$(printf '%s\n' lumivex-embed-page-assets lumivex-gen-shell-config lumivex-nivo \
  lumivex_app lumivex_core lumivex_gtk lumivex_page_assets | sort)
if [ "$made" != "$expected" ]; then
  echo "FAIL: a build without tests makes:" >&2
  echo "$made" >&2
  echo "expected:" >&2
  echo "$expected" >&2
  exit 1
fi
