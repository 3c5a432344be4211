#!/usr/bin/env bash
# Builds the page and the program (no tests) in build/run and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "make run: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the editor needs one." >&2
  echo "Start it from a desktop session, or under a virtual display: xvfb-run -a make run" >&2
  exit 1
fi
bash scripts/install-deps.sh
bash scripts/build-page.sh
# Configured once; the build itself re-runs the configuration when a CMake file changes.
if [ ! -f build/run/CMakeCache.txt ]; then
  cmake -S . -B build/run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
fi
cmake --build build/run -j "$(nproc)"
exec build/run/src/app/lumivex-nivo
