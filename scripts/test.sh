#!/usr/bin/env bash
# Builds everything and runs every test: page logic and browser tests, then the native tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build-page.sh

# The native build needs only dist/: it runs beside the page tests, at a lower priority so the
# browser tests keep their pace.
mkdir -p build
nice -n 10 bash scripts/build-native.sh >build/native-build.log 2>&1 &
native=$!

page_status=0
bash scripts/test-page.sh || page_status=$?

native_status=0
wait "$native" || native_status=$?
cat build/native-build.log
if [ "$native_status" -ne 0 ]; then
  echo "make test: the native build failed" >&2
  exit "$native_status"
fi
[ "$page_status" -eq 0 ] || exit "$page_status"

(cd build/native && ctest --output-on-failure -j "$(nproc)")
